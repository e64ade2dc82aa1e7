#pragma once

#include <QDialog>

class QPushButton;

namespace kaliro::frame {

// Asks before the account is deleted: "Cancel" closes, "Delete" accepts.
class DeleteAccountDialog final : public QDialog {
    Q_OBJECT
public:
    explicit DeleteAccountDialog(QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    QPushButton* m_cancel;
    QPushButton* m_delete;
};

}  // namespace kaliro::frame
