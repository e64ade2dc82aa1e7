#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace kaliro::servers {

// A labelled field of the server forms with its message line under it.
class FormField : public QWidget {
    Q_OBJECT
public:
    // `editor` is taken over.
    FormField(const QString& label, QWidget* editor, QWidget* parent = nullptr);

    void setError(const QString& text);
    QString error() const;
    QWidget* editor() const { return m_editor; }
    // The editor's text (a line or a multi-line editor).
    QString text() const;
    void setText(const QString& text);
    // A note under the field, always shown.
    void setNote(const QString& note);

private:
    QWidget* m_editor;
    QLabel* m_error;
    QLabel* m_note = nullptr;
};

QLineEdit* newLineEdit(const QString& objectName, bool masked = false);
QPlainTextEdit* newMultiLineEdit(const QString& objectName, int height = 90);

}  // namespace kaliro::servers
