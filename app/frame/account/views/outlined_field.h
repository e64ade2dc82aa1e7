#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace kaliro::frame {

// An outlined text field with corner radius 4: its label above, the line edit, an
// optional control at the line's end (inside the outline) and an error text below that
// only takes room while there is one.
class OutlinedField final : public QWidget {
    Q_OBJECT
public:
    explicit OutlinedField(QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QLineEdit* edit() const { return m_edit; }
    // Puts `control` (taken over) at the line's end.
    void setTrailing(QWidget* control);
    void setError(const std::optional<QString>& text);
    std::optional<QString> error() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeRoomForTrailing();

    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_error;
    QWidget* m_trailing = nullptr;
};

}  // namespace kaliro::frame
