#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace kaliro::frame {

// A single-line text field with its label above and its check message under it.
class SettingsTextField final : public QWidget {
    Q_OBJECT
public:
    SettingsTextField(const QString& label, const QString& hint, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_line; }
    QString text() const;
    void setText(const QString& text);
    // None hides the message.
    void setError(const std::optional<QString>& message);
    QString error() const;

private:
    QLineEdit* m_line;
    QLabel* m_error;
};

}  // namespace kaliro::frame
