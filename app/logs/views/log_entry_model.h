#pragma once

#include "app/logs/log_state.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

namespace kaliro::logs {

class LogSource;

// The rows of the log list: its own copy of the entries it shows, brought up to the
// latest state at most once per frame. Entries that left the head and arrived at the
// tail become row removals and insertions, a replaced entry (same number) a
// dataChanged, anything else (a new filter, a cleared log) a reset. Handler names a
// row waits for come through here from the controller, never from painting. UI thread.
class LogEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryRole = Qt::UserRole + 1, HandlerNameRole, FallbackNameRole };

    explicit LogEntryModel(LogSource& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The state to show; applied on the next frame (or at once with `now`).
    void setState(const LogState& state, bool now = false);
    const LogState& state() const { return m_state; }
    LogEntryRef entryAt(int row) const { return m_rows.value(row); }
    // Brings the rows up to the latest state now.
    void sync();

signals:
    // Emitted after a sync that removed `evicted` rows at the head and appended rows.
    void synced(int evicted, int appended, bool reset);

private:
    // The name a row shows: the tag until the name has arrived.
    QString nameFor(const QString& tag) const;
    void requestName(const QString& tag);
    void requestNames(qsizetype from, qsizetype to);

    LogSource& m_controller;
    LogState m_state;
    QList<LogEntryRef> m_rows;
    QTimer m_frame;
    QHash<QString, QString> m_names;
    QSet<QString> m_asked;
    bool m_askAll = false;
};

}  // namespace kaliro::logs
