#pragma once

#include "app/nodes/update_result.h"

#include <QDialog>

namespace kaliro::nodes {

// What went wrong in an update: the failed subscriptions with their reasons, then the
// node lines the core could not parse, numbered from 1; each list only when it has
// entries. Its Close button and Escape close it.
class SubscriptionFailureDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SubscriptionFailureDialog(const UpdateResult& result, QWidget* parent = nullptr);
};

// Opens the dialog over `parent`, deleted when closed.
void showSubscriptionFailureDialog(const UpdateResult& result, QWidget* parent);

}  // namespace kaliro::nodes
