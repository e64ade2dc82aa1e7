#pragma once

#include "zuel/config.pb.h"

#include <QString>
#include <QStringList>

namespace kaliro::core_control::testing {

// What a built configuration names, in its order: enough for a test to see which
// parts a build put in without comparing whole messages.

template <typename Repeated>
QStringList namesOf(const Repeated& items)
{
    QStringList names;
    for (const auto& item : items)
        names << QString::fromStdString(item.name());
    return names;
}

inline QStringList ruleNames(const zuel::RouterConfig& router)
{
    QStringList names;
    for (const auto& rule : router.rules())
        names << QString::fromStdString(rule.rulename());
    return names;
}

inline QStringList inboundTags(const zuel::ElvoConfig& config)
{
    QStringList tags;
    for (const auto& inbound : config.inboundmanager().handlers())
        tags << QString::fromStdString(inbound.tag());
    return tags;
}

}  // namespace kaliro::core_control::testing
