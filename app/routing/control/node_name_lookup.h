#pragma once

#include "app/store/dao/database_managers.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace kaliro::routing {

// The names of the nodes a list of rules points to, shared by the list's labels: one
// read for all the tags asked for at once, instead of one per label. A tag that is
// not a node id in decimal, or names no row, has the empty name. UI thread.
class NodeNameLookup : public QObject {
    Q_OBJECT
public:
    explicit NodeNameLookup(store::DatabaseManagers managers, QObject* parent = nullptr);

    // Reads the names of the tags not asked for before, in one read.
    void request(const QStringList& outboundTags);
    // Empty until the name has arrived, and for a tag without a node.
    QString name(const QString& outboundTag) const { return m_names.value(outboundTag); }

signals:
    void namesArrived();

private:
    store::DatabaseManagers m_managers;
    QSet<QString> m_asked;
    QHash<QString, QString> m_names;
};

// The node id a rule's outbound tag names: decimal digits only (no sign, blank or
// other base), none otherwise.
std::optional<qint64> nodeIdOfTag(const QString& outboundTag);

}  // namespace kaliro::routing
