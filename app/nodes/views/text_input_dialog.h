#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QPlainTextEdit;

namespace kaliro::nodes {

// A dialog with one text field (showing the guidance text beneath it, `lines` lines
// high) and Cancel and Confirm; Confirm does nothing while the field is empty.
class TextInputDialog : public QDialog {
    Q_OBJECT
public:
    TextInputDialog(const QString& title, const QString& guidance, int lines, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    void confirm();

private:
    QPlainTextEdit* m_field;
};

// The confirmed, non-empty text; none when the dialog was cancelled.
std::optional<QString> showTextInputDialog(QWidget* parent, const QString& title, const QString& guidance = {}, int lines = 1);

// How views ask for a text; tests answer without a dialog.
using AskText = std::function<std::optional<QString>(QWidget* parent, const QString& title)>;

}  // namespace kaliro::nodes
