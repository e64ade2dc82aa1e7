#pragma once

#include "app/nodes/subscriptions_state.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kaliro::nodes {

// A subscription's name and link, written into `input` at every edit. The name is
// taken as it is; the link must be a subscription link. Also the Subscription tab
// of the add page.
class SubscriptionForm final : public QWidget {
    Q_OBJECT
public:
    // `input` must outlive the form.
    explicit SubscriptionForm(SubscriptionInput& input, QWidget* parent = nullptr);

    // Shows the link's check message, if any; true when the form may be saved.
    bool validate();
    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* linkField() const { return m_link; }
    QString linkError() const;

private:
    SubscriptionInput& m_input;
    QLineEdit* m_name;
    QPlainTextEdit* m_link;
    QLabel* m_linkError;
};

}  // namespace kaliro::nodes
