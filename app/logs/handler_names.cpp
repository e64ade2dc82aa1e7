/*
 * Turns outbound tags into names people can read by looking up node ids in the store. HandlerNames
 * answers from its map first, then joins a read already under way for the same tag, and only then
 * starts a new one. The free functions keep no cache: one walks a chain node by node, the other
 * picks between a given name, that walk and a single lookup. When a lookup fails, the futures
 * still succeed, with the tag as their text.
 */
#include "app/logs/handler_names.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/store/dao/node_values.h"

#include <memory>
#include <stdexcept>

namespace kaliro::logs {

namespace {

const QString kLandingMark = QStringLiteral("\U0001F6EC");
const QString kChainArrow = QStringLiteral(" \u2192 ");

// Throws on a part that is no id, so callers can treat a malformed tag in the same catch as other
// failures.
qint64 nodeIdOf(const QString& part)
{
    const std::optional<qint64> id = core_control::nodeIdOfTag(part.toStdString());
    if (!id)
        throw std::invalid_argument("not a node id: " + part.toStdString());
    return *id;
}

}  // namespace

HandlerNames::HandlerNames(store::OutboundHandlerDao dao, QObject* context, int capacity)
    : m_dao(std::move(dao)), m_context(context), m_capacity(capacity)
{}

std::optional<QString> HandlerNames::known(const QString& tag)
{
    if (tag == QLatin1String(routing::kDirectOutboundTag))
        return tag;
    const auto found = m_byTag.constFind(tag);
    if (found == m_byTag.constEnd())
        return std::nullopt;
    // Moving a list node by splice keeps its iterator valid, so the map entry needs no update.
    m_order.splice(m_order.begin(), m_order, *found);
    return (*found)->second;
}

void HandlerNames::remember(const QString& tag, const QString& name)
{
    if (const auto found = m_byTag.constFind(tag); found != m_byTag.constEnd()) {
        (*found)->second = name;
        m_order.splice(m_order.begin(), m_order, *found);
        return;
    }
    m_order.emplace_front(tag, name);
    m_byTag.insert(tag, m_order.begin());
    // With a capacity of 500, the 501st name pushes out the one unused for longest. The map entry
    // goes first, because its key is read from the list node that is then destroyed.
    while (static_cast<int>(m_order.size()) > m_capacity) {
        m_byTag.remove(m_order.back().first);
        m_order.pop_back();
    }
}

QFuture<QString> HandlerNames::get(const QString& tag)
{
    if (std::optional<QString> name = known(tag))
        return QtFuture::makeReadyFuture(*name);
    // Callers asking for the same tag while its read is running share one future, and so one store
    // read.
    if (const auto pending = m_pending.constFind(tag); pending != m_pending.constEnd())
        return *pending;
    Completer<QString> done;
    const bool chain = tag.contains(QLatin1Char('-'));
    QFuture<std::optional<store::OutboundHandler>> read;
    try {
        // A chain is named after its last node: "12-7" reads node 7, a plain "12" reads node 12.
        read = m_dao.nodeById(nodeIdOf(chain ? tag.section(QLatin1Char('-'), -1) : tag));
    } catch (const std::exception& e) {
        appLogger().error(QStringLiteral("getHandlerName error: ") + QString::fromUtf8(e.what()) + QStringLiteral(". id: ") + tag);
        return QtFuture::makeReadyFuture(tag);
    }
    // Has to precede whenFinished: a read that is already finished may run the continuation at
    // once, and its removal would then come before this insert and leave a stale entry behind.
    m_pending.insert(tag, done.future());
    whenFinished(read, m_context, [this, tag, chain, done](Outcome<std::optional<store::OutboundHandler>> outcome) {
        m_pending.remove(tag);
        if (!outcome.ok()) {
            appLogger().error(QStringLiteral("getHandlerName error: ") + errorText(outcome.error) + QStringLiteral(". id: ") + tag);
            done.succeed(tag);
            return;
        }
        // A missing node is not remembered, so a later request reads the store again and can find
        // a node added since.
        if (!*outcome.value) {
            done.succeed(tag);
            return;
        }
        const QString name = chain ? kLandingMark + store::nodeDisplayName(**outcome.value) : store::nodeDisplayName(**outcome.value);
        // Stored before the future completes, so a caller reacting to the result already finds the
        // name in the map.
        remember(tag, name);
        done.succeed(name);
    });
    return done.future();
}

QFuture<QString> chainDisplayName(const store::OutboundHandlerDao& dao, QObject* context, const QString& tag)
{
    const QStringList parts = tag.split(QLatin1Char('-'));
    QList<qint64> ids;
    try {
        // All parts are parsed before the first read, so a chain with a bad part costs no store
        // access.
        for (const QString& part : parts)
            ids << nodeIdOf(part);
    } catch (const std::exception&) {
        return QtFuture::makeReadyFuture(tag);
    }
    // One read after another, in the chain's order.
    struct Walk {
        store::OutboundHandlerDao dao;
        QList<qint64> ids;
        QStringList names;
        QString tag;
        Completer<QString> done;
        QObject* context;
        // The count of names doubles as the index of the next id. For "3-8" it reads node 3 at
        // count 0 and node 8 at count 1, and at count 2 joins both names. Each continuation holds
        // the shared pointer, which keeps the walk and its own copy of the dao alive after
        // chainDisplayName has returned.
        void next(const std::shared_ptr<Walk>& self)
        {
            if (names.size() == ids.size()) {
                done.succeed(names.join(kChainArrow));
                return;
            }
            whenFinished(dao.nodeById(ids[names.size()]), context, [self](Outcome<std::optional<store::OutboundHandler>> outcome) {
                // One missing node gives up the whole walk: the names found so far are discarded
                // for the tag.
                if (!outcome.ok() || !*outcome.value) {
                    self->done.succeed(self->tag);
                    return;
                }
                self->names << store::nodeDisplayName(**outcome.value);
                self->next(self);
            });
        }
    };
    auto walk = std::make_shared<Walk>(Walk{dao, ids, {}, tag, {}, context});
    QFuture<QString> result = walk->done.future();
    walk->next(walk);
    return result;
}

QFuture<QString> connectionNodeText(const store::OutboundHandlerDao& dao, QObject* context, const QString& outboundTag,
                                    const std::optional<QString>& handlerName)
{
    // A name with the landing mark shows only the chain's last node, so it is not used here and
    // the full chain is looked up. A single node whose own name begins with the mark also goes
    // that way and, as a chain of one, still yields its name.
    if (handlerName && !handlerName->startsWith(kLandingMark))
        return QtFuture::makeReadyFuture(*handlerName);
    if (handlerName || outboundTag.contains(QLatin1Char('-')))
        return chainDisplayName(dao, context, outboundTag);
    const std::optional<qint64> id = core_control::nodeIdOfTag(outboundTag.toStdString());
    if (!id)
        return QtFuture::makeReadyFuture(outboundTag);
    Completer<QString> done;
    whenFinished(dao.nodeById(*id), context, [done, outboundTag](Outcome<std::optional<store::OutboundHandler>> outcome) {
        done.succeed(outcome.ok() && *outcome.value ? store::nodeDisplayName(**outcome.value) : outboundTag);
    });
    return done.future();
}

}  // namespace kaliro::logs
