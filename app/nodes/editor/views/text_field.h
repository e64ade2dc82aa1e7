#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kaliro::nodes::editor {

struct TextFieldOptions {
    QString hint{};
    bool numeric = false;
    int lines = 1;      // more than 1: a text box that grows to this many lines
    QString suffix{};   // a unit after the text ("s", "MB")
    int maxWidth = 0;   // 0: no limit
    QString label{};    // the shown label when it differs from the field's key
};

// A labelled text field bound to a text buffer of the editor's logic (every edit
// writes it), with its check message shown under it.
class TextField final : public QWidget {
    Q_OBJECT
public:
    TextField(const QString& label, QString& bound, const TextFieldOptions& options = {}, QWidget* parent = nullptr);

    void setError(const QString& message);
    QString error() const;
    QString text() const;
    void setText(const QString& text);
    // The line or box typed into (the one to focus).
    QWidget* input() const;
    // Called after each edit, once the buffer holds the new text.
    void onEdited(std::function<void(const QString&)> callback) { m_onEdited = std::move(callback); }

private:
    void edited(const QString& text);

    QString& m_bound;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_box = nullptr;
    QLabel* m_error;
    std::function<void(const QString&)> m_onEdited;
};

}  // namespace kaliro::nodes::editor
