#pragma once

#include "app/store/dao/outbound_handler_dao.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <list>
#include <optional>
#include <utility>

namespace kaliro::logs {

// The display names of outbound tags: "direct" as it is, a node id as the node's name,
// a chain (node ids joined by "-") as "🛬" and its landing node's name. Found names
// are kept in a least-recently-used map of at most `capacity` names, never
// invalidated: a node renamed later keeps its old name here until the process ends.
// A tag without a node stands for itself and is not kept. UI thread.
class HandlerNames {
public:
    HandlerNames(store::OutboundHandlerDao dao, QObject* context, int capacity = 500);

    // The name when it is known without the store ("direct", or held in the map).
    std::optional<QString> known(const QString& tag);
    // Never fails: any error is logged and the tag stands in.
    QFuture<QString> get(const QString& tag);
    int size() const { return static_cast<int>(m_order.size()); }

private:
    void remember(const QString& tag, const QString& name);

    store::OutboundHandlerDao m_dao;
    QObject* m_context;
    int m_capacity;
    // Most recently used first.
    std::list<std::pair<QString, QString>> m_order;
    QHash<QString, std::list<std::pair<QString, QString>>::iterator> m_byTag;
    QHash<QString, QFuture<QString>> m_pending;
};

// The names of a chain's nodes in order, joined by " → "; the whole tag when any
// node is missing or a part is not a node id. Never fails.
QFuture<QString> chainDisplayName(const store::OutboundHandlerDao& dao, QObject* context, const QString& tag);

// The node row of a connection's details: the handler name when it is a plain one; the
// chain's names for a chain; else the name of the node the tag is the id of, or the
// tag itself. Never fails.
QFuture<QString> connectionNodeText(const store::OutboundHandlerDao& dao, QObject* context, const QString& outboundTag,
                                    const std::optional<QString>& handlerName);

}  // namespace kaliro::logs
