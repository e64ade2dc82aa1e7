#pragma once

#include "app/frame/deep_link/deep_link_action.h"

#include <QDialog>
#include <QFuture>

class QPushButton;

namespace kaliro::frame {

// Asks whether to add the subscription a link offers, showing its name and address as
// plain text. "Add" is offered only for a link the subscription check accepts.
class SubscriptionConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    explicit SubscriptionConfirmationDialog(const SubscriptionOffer& offer, QWidget* parent = nullptr);

    // The dialog's width over a window this wide: the window less a margin, at most 520.
    static int widthFor(int windowWidth);

    QPushButton* addButton() const { return m_add; }

private:
    QPushButton* m_add;
};

// Shows the dialog window-modal over `parent` without blocking; gives true when the
// user chose "Add", false for "Cancel" or a dialog closed otherwise.
QFuture<bool> confirmSubscriptionOffer(QWidget* parent, const SubscriptionOffer& offer);

}  // namespace kaliro::frame
