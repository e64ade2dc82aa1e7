#pragma once

#include "zuel/router.pb.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace kaliro::routing {

// Writes the mode with the rule the form built; fails with the error's text when it
// could not be stored.
using StoreRule = std::function<QFuture<void>(const zuel::RuleConfig& rule)>;

// Shows the rule form titled `title` over `rule` (none: a new rule). Save hands the
// built rule to `store`, and the form closes only once that stored it; a failed
// write leaves it open with what the user entered. Cancel stores nothing.
using ShowRuleForm = std::function<void(const QString& title, const std::optional<zuel::RuleConfig>& rule, StoreRule store)>;

}  // namespace kaliro::routing
