#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kaliro::nodes {

// What Confirm makes of the field's text: the trimmed text, or, when that cannot be
// stored (empty, or a line break in a one-line field), the hint shown instead.
struct TextInputCheck {
    QString text;
    QString hint;
    bool accepted() const { return hint.isEmpty(); }
};
TextInputCheck checkTextInput(const QString& text, bool oneLine);

// A caller's own reason to refuse a checked text (a name in use): the hint, or empty.
using TextRefusal = std::function<QString(const QString& text)>;

// A dialog with one text field (the guidance text beneath it) and Cancel and Confirm.
// One line: Enter confirms. More lines (`lines` high): Enter starts a new line. Escape
// cancels; Confirm with a text that cannot be stored shows why under the field.
class TextInputDialog : public QDialog {
    Q_OBJECT
public:
    TextInputDialog(const QString& title, const QString& guidance, int lines, QWidget* parent = nullptr);
    // Confirm also asks `refuse`; the dialog stays open with its hint.
    void setRefusal(TextRefusal refuse) { m_refuse = std::move(refuse); }
    // The confirmed text: trimmed, never empty, one line unless the field has more.
    QString text() const;
    void setText(const QString& text);
    void confirm();
    QString hint() const;

private:
    QString fieldText() const;
    // Shows `hint` under the field, or takes it away when empty.
    void showHint(const QString& hint);

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_guidance = nullptr;
    QLabel* m_hint;
    TextRefusal m_refuse;
    QString m_confirmed;
};

// The confirmed text (see `TextInputDialog::text`); none when the dialog was cancelled.
std::optional<QString> showTextInputDialog(QWidget* parent, const QString& title, const QString& guidance = {}, int lines = 1,
                                           TextRefusal refuse = {});

// How views ask for a text; tests answer without a dialog.
using AskText = std::function<std::optional<QString>(QWidget* parent, const QString& title)>;

}  // namespace kaliro::nodes
