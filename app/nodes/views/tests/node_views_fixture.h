/*
 * Gives the view tests rows to show, readable menu contents and a record of what the views send
 * out. nodeRow and changed produce the rows, and RecordingActions supplies the callbacks and keeps
 * their arguments for later checks.
 */
#pragma once

#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/node_list_actions.h"

#include <QList>
#include <QMenu>
#include <QStringList>

#include <variant>

namespace kaliro::nodes::testing {

// The defaults describe an untested node, as ok is 0. The address ends in a number from 1 to 250,
// so ids that differ by 250 share it.
inline NodeRow nodeRow(qint64 id, const char* tag, const char* country = "", qint64 ok = 0, qint64 ping = 0)
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    config.mutable_outbound()->set_address(QStringLiteral("127.0.0.%1").arg(id % 250 + 1).toStdString());
    config.mutable_outbound()->set_port(443);
    store::OutboundHandler row(config);
    row.id = id;
    row.countryCode = QString::fromLatin1(country);
    row.ok = ok;
    row.ping = ping;
    return makeRow(std::move(row));
}

// Edits a copy, so a model or state that still holds the old row can compare the two.
inline NodeRow changed(const NodeRow& row, const std::function<void(store::OutboundHandler&)>& change)
{
    store::OutboundHandler copy = *row;
    change(copy);
    return makeRow(std::move(copy));
}

// The texts of a menu's items, separators left out.
inline QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// The texts of a menu's ticked items.
inline QStringList tickedTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            out << a->text();
    return out;
}

// Records what the views send, events and tests alike.
struct RecordingActions {
    QList<NodeListEvent> events;
    QList<std::optional<qint64>> latencyTests;  // none: all nodes
    QList<std::optional<qint64>> speedTests;
    int areaTests = 0;
    QList<qint64> edits;

    // The callbacks capture this object's address: it has to outlive the views that use them and
    // must not be moved meanwhile.
    NodeListActions actions()
    {
        NodeListActions a;
        a.post = [this](NodeListEvent e) { events.append(std::move(e)); };
        a.testLatency = [this](std::optional<NodeRow> r) { latencyTests.append(r ? std::optional((*r)->id) : std::nullopt); };
        a.testSpeed = [this](std::optional<NodeRow> r) { speedTests.append(r ? std::optional((*r)->id) : std::nullopt); };
        a.testArea = [this] { ++areaTests; };
        a.editNode = [this](NodeRow r) { edits.append(r->id); };
        return a;
    }
    // Null means either no event or a last event of another type. The pointer refers into the
    // list, so use it before the next event arrives or the list is cleared.
    template <typename E>
    const E* last() const
    {
        return events.isEmpty() ? nullptr : std::get_if<E>(&events.last());
    }
};

}  // namespace kaliro::nodes::testing
