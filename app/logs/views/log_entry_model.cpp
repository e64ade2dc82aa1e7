/*
 * Keeps the list's rows in step with a log buffer by comparing entry numbers. setState() stores
 * the newest state and either syncs at once or lets a 16 ms timer do it, so several changes within
 * a frame cost one sync. sync() turns the difference into removals at the head, replacements and
 * insertions at the tail, or into a reset when the old rows do not continue in the new list. Rows
 * that lack a handler name request it by tag, and the answers are cached and announced to the rows
 * that use them.
 */
#include "app/logs/views/log_entry_model.h"

#include "app/base/futures.h"
#include "app/logs/log_source.h"

namespace kaliro::logs {

LogEntryModel::LogEntryModel(LogSource& controller, QObject* parent) : QAbstractListModel(parent), m_controller(controller)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &LogEntryModel::sync);
}

int LogEntryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant LogEntryModel::data(const QModelIndex& index, int role) const
{
    // Covers an index kept by a caller after rows have left.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LogEntryRef& entry = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (const auto* c = entry.connection())
            return displayDomain(*c);
        if (const auto* r = entry.reject())
            return displayDomain(*r);
        return {};
    // A bare pointer without ownership: it holds only as long as something, such as this model's
    // row, keeps the entry alive.
    case EntryRole: return QVariant::fromValue(static_cast<const void*>(entry.get()));
    case HandlerNameRole:
        if (const auto* c = entry.connection())
            return c->handlerName ? *c->handlerName : nameFor(c->outboundTag);
        return {};
    case FallbackNameRole:
        if (const auto* c = entry.connection(); c && c->fallbackTag)
            return c->fallbackHandlerName ? *c->fallbackHandlerName : nameFor(*c->fallbackTag);
        return {};
    default: return {};
    }
}

QString LogEntryModel::nameFor(const QString& tag) const { return m_names.value(tag, tag); }

void LogEntryModel::requestName(const QString& tag)
{
    // A tag is asked for once in the model's life, however many rows share it.
    if (m_names.contains(tag) || m_asked.contains(tag))
        return;
    if (std::optional<QString> known = m_controller.knownHandlerName(tag)) {
        m_names.insert(tag, *known);
        return;
    }
    m_asked.insert(tag);
    whenFinished(m_controller.getHandlerName(tag), this, [this, tag](Outcome<QString> name) {
        // A failed lookup stores the tag as its own name, so it is not asked again.
        m_names.insert(tag, name.value.value_or(tag));
        // Rows are searched by tag when the answer comes, since row numbers may have shifted while
        // it was pending.
        for (int row = 0; row < m_rows.size(); ++row) {
            const auto* c = m_rows[row].connection();
            if (c && (c->outboundTag == tag || c->fallbackTag == tag))
                emit dataChanged(index(row), index(row));
        }
    });
}

void LogEntryModel::requestNames(qsizetype from, qsizetype to)
{
    for (qsizetype row = from; row < to; ++row) {
        const ConnectionLogEntry* c = m_rows[row].connection();
        if (!c)
            continue;
        // Fallback names are wanted even while handler names are hidden; outbound names are not,
        // and "direct" is never looked up.
        if (c->fallbackTag && !c->fallbackHandlerName)
            requestName(*c->fallbackTag);
        else if (m_state.showHandler && !c->handlerName && c->outboundTag != QLatin1String("direct"))
            requestName(c->outboundTag);
    }
}

void LogEntryModel::setState(const LogState& state, bool now)
{
    // Rows made while names were hidden ask for theirs once they are shown.
    m_askAll = m_askAll || (state.showHandler && !m_state.showHandler);
    // Assigned after the comparison above, which needs the previous showHandler.
    m_state = state;
    if (now) {
        // Drops the pending tick, which would otherwise sync the same state again.
        m_frame.stop();
        sync();
    } else if (!m_frame.isActive()) {
        // A running timer is not restarted, so a steady stream of changes cannot keep pushing the
        // sync back.
        m_frame.start();
    }
}

void LogEntryModel::sync()
{
    QList<LogEntryRef> latest;
    // A state without a buffer counts as an empty list and removes all rows.
    if (m_state.buffer) {
        latest.reserve(m_state.buffer->length());
        for (const LogEntryRef& entry : *m_state.buffer)
            latest.push_back(entry);
    }
    // Numbers grow in arrival order: the rows that left are those older than the
    // first entry now held; the rest must be the start of the new list.
    qsizetype evicted = 0;
    if (latest.isEmpty())
        evicted = m_rows.size();
    else
        while (evicted < m_rows.size() && m_rows[evicted].number() < latest.front().number())
            ++evicted;
    // With rows 5 to 9 and a buffer now holding 7 to 12, evicted is 2, kept is 3 and, further
    // down, appended is 3.
    const qsizetype kept = m_rows.size() - evicted;
    // More kept rows than new entries cannot be a continuation: going from 1, 2, 3 to a filtered
    // 1, 3 evicts nothing, leaves 3 against 2 and ends in a reset.
    bool continues = kept <= latest.size();
    for (qsizetype i = 0; continues && i < kept; ++i)
        continues = m_rows[evicted + i].number() == latest[i].number();
    if (!continues) {
        beginResetModel();
        m_rows = std::move(latest);
        endResetModel();
        requestNames(0, m_rows.size());
        emit synced(0, 0, true);
        return;
    }
    if (evicted > 0) {
        beginRemoveRows({}, 0, static_cast<int>(evicted) - 1);
        m_rows.remove(0, evicted);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < kept; ++i) {
        // Equal numbers with different objects mean a replaced entry. Its name is requested before
        // the change is announced, so one already known is ready for the repaint.
        if (m_rows[i].get() != latest[i].get()) {
            m_rows[i] = latest[i];
            requestNames(i, i + 1);
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    }
    const qsizetype appended = latest.size() - kept;
    if (appended > 0) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(latest.size()) - 1);
        m_rows.append(latest.mid(kept));
        endInsertRows();
        requestNames(kept, m_rows.size());
    }
    if (m_askAll) {
        m_askAll = false;
        requestNames(0, m_rows.size());
    }
    // Sent last, when the rows are final, so a listener can read the model and adjust to the
    // counts.
    emit synced(static_cast<int>(evicted), static_cast<int>(appended), false);
}

}  // namespace kaliro::logs
