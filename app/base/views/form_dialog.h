#pragma once

#include "app/base/layout_model.h"

#include <QFuture>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace kaliro {

// The root navigation as a form needs it in a narrow window: a full page pushed on
// top and removed again. The shell's root navigator implements it.
class PageNavigator {
public:
    virtual ~PageNavigator() = default;
    // Shows `page` above the current one and takes it over.
    virtual void pushPage(QWidget* page) = 0;
    // Takes `page` off the navigation and deletes it.
    virtual void removePage(QWidget* page) = 0;
};

// What a save action may do with its own dialog or page (never another one): close it
// with a value (none: without one), or show an error line above its actions while it
// stays open. Both do nothing once the dialog or page has gone.
class FormCloser {
public:
    using Close = std::function<void(std::optional<QVariant>)>;
    using ShowError = std::function<void(const QString&)>;
    FormCloser(Close close, ShowError showError) : m_close(std::move(close)), m_showError(std::move(showError)) {}

    void operator()(std::optional<QVariant> value) const { m_close(std::move(value)); }
    // An empty text hides the line.
    void showError(const QString& text) const { m_showError(text); }

private:
    Close m_close;
    ShowError m_showError;
};
// Runs when the user presses Save. `context` is the dialog or page (the parent for any
// message it shows); the action decides when to close and with which value.
using FormSaveAction = std::function<void(QWidget* context, const FormCloser& close)>;

struct FormDialogRequest {
    QWidget* form = nullptr;  // taken over
    FormSaveAction save;
    QString title;
    bool offerSave = true;
};

// Where forms are shown: the window (a dialog's parent), its layout width and the root navigation.
struct FormDialogHost {
    QWidget* window = nullptr;
    const LayoutModel* layout = nullptr;
    PageNavigator* navigator = nullptr;
};

// Shows a form for editing: as a page on the root navigation while the window is
// narrow, else as a dialog with Cancel and Save, where Enter saves and Escape (or the
// window's close button) asks before it drops edits the user made. The future gives
// the value the form was closed with (none for Cancel, the close button or a window
// closed from outside) and finishes exactly once.
QFuture<std::optional<QVariant>> showFormDialog(const FormDialogHost& host, FormDialogRequest request);

}  // namespace kaliro
