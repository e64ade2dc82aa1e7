#include "app/base/views/form_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"
#include "app/base/views/discard_changes_dialog.h"
#include "app/base/views/form_change_watch.h"
#include "app/base/views/theme_icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kaliro {
namespace {

// Finishes the future once, whichever way the form goes away first.
class FormResult {
public:
    FormResult() { m_promise.start(); }
    QFuture<std::optional<QVariant>> future() { return m_promise.future(); }
    void finish(std::optional<QVariant> value)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_promise.addResult(std::move(value));
        m_promise.finish();
    }

private:
    QPromise<std::optional<QVariant>> m_promise;
    bool m_finished = false;
};

QPushButton* actionButton(const QString& text, const char* variant, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setMinimumSize(100, 40);
    return button;
}

QLabel* titleLabel(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("title"));
    return label;
}

// The line a save action shows its error in (a write that failed); hidden until then.
QLabel* errorLine(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("formError"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QStringLiteral("error"));
    label->hide();
    return label;
}

FormCloser::ShowError showErrorIn(QLabel* line)
{
    QPointer<QLabel> ref(line);
    return [ref](const QString& text) {
        if (!ref)
            return;
        ref->setText(text);
        ref->setVisible(!text.isEmpty());
    };
}

// Save runs the action with the page or dialog, which the action may close.
void connectSave(QPushButton* save, QWidget* context, const FormSaveAction& action, const FormCloser& close)
{
    if (!save || !action)
        return;
    QObject::connect(save, &QPushButton::clicked, context, [action, close, context] { action(context, close); });
}

// A form's page, which keeps the dialog's keys: Enter in a field saves; Escape and the
// close button ask before they drop edits, and an untouched form closes at once. Keys
// reach it from its fields, which take neither Enter nor Escape.
class FormPage final : public QWidget {
public:
    void watch(QWidget* form) { m_watch = new FormChangeWatch(form); }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void setOnSave(std::function<void()> onSave) { m_onSave = std::move(onSave); }

    void requestClose()
    {
        if (m_onClose && (!m_watch || !m_watch->changed() || confirmDiscardChanges(this)))
            m_onClose();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier);
        if (enter && m_onSave)
            return m_onSave();
        if (event->matches(QKeySequence::Cancel))
            return requestClose();
        QWidget::keyPressEvent(event);
    }

private:
    FormChangeWatch* m_watch = nullptr;
    std::function<void()> m_onClose;
    std::function<void()> m_onSave;
};

// A form starts in its first text field, where typing goes and from where keys reach the
// page (a drop-down with the focus would take the wheel of a scrolling form); else the
// page or dialog itself has the focus.
void focusFirstField(QWidget* page)
{
    for (QWidget* child : page->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child) || qobject_cast<QTextEdit*>(child)) &&
            child->isVisibleTo(page) && child->isEnabled()) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    page->setFocus(Qt::OtherFocusReason);
}

void showAsPage(PageNavigator& navigator, FormDialogRequest request, const std::shared_ptr<FormResult>& result)
{
    auto* page = new FormPage;
    page->setObjectName(QStringLiteral("formPage"));
    page->setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* appBar = new QWidget(page);
    appBar->setObjectName(QStringLiteral("formPageBar"));
    auto* bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(4, 4, 8, 4);
    auto* closeButton = new QToolButton(appBar);
    closeButton->setObjectName(QStringLiteral("titleBarButton"));
    closeButton->setIcon(themedIcon(QStringLiteral("close"), page->palette().color(QPalette::WindowText)));
    bar->addWidget(closeButton);
    bar->addWidget(titleLabel(request.title, appBar), 1);
    QPushButton* save = nullptr;
    if (request.offerSave) {
        save = actionButton(tr2(QStringLiteral("Save"), QStringLiteral("保存")), "text", appBar);
        save->setMinimumSize(0, 0);
        bar->addWidget(save);
    }
    column->addWidget(appBar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    QLabel* error = errorLine(page);
    body->addWidget(error);
    request.form->setParent(page);
    body->addWidget(request.form, 1);
    column->addLayout(body, 1);
    page->watch(request.form);

    QPointer<QWidget> pageRef(page);
    PageNavigator* nav = &navigator;
    const FormCloser close(
        [result, pageRef, nav](std::optional<QVariant> value) {
            result->finish(std::move(value));
            if (pageRef)
                nav->removePage(pageRef);
        },
        showErrorIn(error));
    QObject::connect(page, &QObject::destroyed, page, [result] { result->finish(std::nullopt); });
    QObject::connect(closeButton, &QToolButton::clicked, page, [page] { page->requestClose(); });
    page->setOnClose([close] { close(std::nullopt); });
    if (save)
        page->setOnSave([save] { save->click(); });
    connectSave(save, page, request.save, close);
    navigator.pushPage(page);
    focusFirstField(page);
}

// A form's dialog: Escape and the window's close button ask before they drop edits.
class FormDialogWindow final : public QDialog {
public:
    FormDialogWindow(QWidget* form, QWidget* parent) : QDialog(parent), m_watch(new FormChangeWatch(form)) {}
    // Cancel, or Save with a value: nothing is left to ask about.
    void closeAsChosen()
    {
        m_chosen = true;
        close();
    }
    void reject() override
    {
        if (!m_chosen && m_watch->changed() && !confirmDiscardChanges(this))
            return;
        QDialog::reject();
    }

private:
    FormChangeWatch* m_watch;
    bool m_chosen = false;
};

void showAsDialog(QWidget* window, FormDialogRequest request, const std::shared_ptr<FormResult>& result)
{
    auto* dialog = new FormDialogWindow(request.form, window);
    dialog->setObjectName(QStringLiteral("formDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString label = tr2(QStringLiteral("Edit"), QStringLiteral("编辑"));
    dialog->setWindowTitle(label);
    dialog->setAccessibleName(label);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(0);
    // A form that names itself (a tab bar) is shown without an empty title line.
    if (!request.title.isEmpty()) {
        column->addWidget(titleLabel(request.title, dialog));
        column->addSpacing(10);
    }
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumWidth(450);
    request.form->setMaximumWidth(450);
    // A form that asks for a width of its own gets it (the scroll area would not pass it on).
    scroll->setMinimumWidth(std::min(450, request.form->minimumWidth()));
    scroll->setWidget(request.form);
    column->addWidget(scroll, 1);
    column->addSpacing(10);
    QLabel* error = errorLine(dialog);
    error->setMaximumWidth(450);
    column->addWidget(error);

    auto* cancel = actionButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), "tonal", dialog);
    QPushButton* save = request.offerSave ? actionButton(tr2(QStringLiteral("Save"), QStringLiteral("保存")), "filled", dialog) : nullptr;
    column->addLayout(newDialogButtonRow(cancel, save));
    // Enter in a field saves (the form stays open with its messages when it does not
    // pass); it never cancels, and without Save it does nothing.
    cancel->setAutoDefault(false);
    if (save) {
        save->setAutoDefault(false);
        save->setDefault(true);
    }

    QPointer<FormDialogWindow> dialogRef(dialog);
    const FormCloser close(
        [result, dialogRef](std::optional<QVariant> value) {
            result->finish(std::move(value));
            if (dialogRef)
                dialogRef->closeAsChosen();
        },
        showErrorIn(error));
    // Escape, the window's close button and a parent going away end it without a value.
    QObject::connect(dialog, &QObject::destroyed, [result] { result->finish(std::nullopt); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [result] { result->finish(std::nullopt); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [close] { close(std::nullopt); });
    connectSave(save, dialog, request.save, close);
    dialog->open();
    // Otherwise the first to take the focus is whatever heads the form (a tab bar), and
    // what the user types goes nowhere.
    focusFirstField(dialog);
}

}  // namespace

QFuture<std::optional<QVariant>> showFormDialog(const FormDialogHost& host, FormDialogRequest request)
{
    auto result = std::make_shared<FormResult>();
    QFuture<std::optional<QVariant>> future = result->future();
    const bool narrow = !host.layout || isNarrowWindow(*host.layout);
    // Without a root navigation (no shell yet) a dialog is the only way to show it.
    if (narrow && host.navigator)
        showAsPage(*host.navigator, std::move(request), result);
    else
        showAsDialog(host.window, std::move(request), result);
    return future;
}

}  // namespace kaliro
