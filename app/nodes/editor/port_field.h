#pragma once

#include "zuel/common/net.pb.h"

#include <QList>
#include <QString>

#include <optional>

namespace kaliro::nodes::editor {

// "443", "1000-2000,3000": the ranges in the text's order ("a" gives a to a).
// None when an item is not a decimal number or a pair of them joined by one
// "-", or when a number lies outside 1..65535 (such a node could never
// connect, and a negative number would otherwise leave it without a port).
std::optional<QList<zuel::common::net::PortRange>> parsePortRanges(const QString& text);

// The Port field's check: "Port cannot be empty" or "Invalid port".
std::optional<QString> checkPortText(const QString& text);

}  // namespace kaliro::nodes::editor
