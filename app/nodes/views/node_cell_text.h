#pragma once

#include "app/nodes/node_list/node_list_state.h"
#include "app/store/rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace kaliro::nodes {

// What the test-result cells show when no test of theirs runs.
enum class UsableMark { none, usable, unusable };
UsableMark usableMark(const store::OutboundHandler& node);

// A measured value and its unit; both empty when there is nothing to show.
struct ResultText {
    QString value;
    QString unit;
    bool isEmpty() const { return value.isEmpty(); }
    // "120 ms", as tooltips and screen readers give it.
    QString whole() const { return isEmpty() ? QString() : value + QLatin1Char(' ') + unit; }
};
// One decimal in Mbps, only for a usable node with a measured speed.
ResultText speedResult(const store::OutboundHandler& node);
// Whole milliseconds, only for a usable node with a measured latency.
ResultText pingResult(const store::OutboundHandler& node);

// A latency test that ended in an error leaves the node stored as untested; the
// row says "Failed" in its Latency cell, or in its Usable cell when Latency is not
// shown, so that it does not look like a node never tested.
QString latencyFailedText();
std::optional<Col> latencyFailureColumn(const QList<Col>& columns);

}  // namespace kaliro::nodes
