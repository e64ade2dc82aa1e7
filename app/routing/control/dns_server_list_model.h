#pragma once

#include "app/store/dao/database_managers.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kaliro::routing {

// The servers of the DNS section: the three defaults, then the rows of "dns_servers"
// in the order the store returned them. Reads the table once; every change runs its
// write first and changes the list only after it succeeded, so a refused or failed
// save keeps the list as stored. UI thread.
class DnsServerListModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultCount = 3;

    // Starts the read of all rows.
    explicit DnsServerListModel(store::DatabaseManagers managers, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    // The failed read; the list then holds only the defaults.
    const std::optional<QString>& loadError() const { return m_loadError; }
    const QList<store::DnsServer>& servers() const { return m_servers; }
    // The user's servers, which can be edited and deleted.
    static bool isUserServer(int position) { return position >= kDefaultCount; }
    // Where the user's server with this id is now, -1 when it is gone.
    int positionOfId(qint64 id) const;

    // Stores a new server. Fails with "Duplicate DNS server name" when a shown server,
    // a default included, has exactly its name, or with the store's error.
    QFuture<void> addServer(const zuel::DnsServerConfig& config);
    // Writes the config over the user's server at `position` (its id and place stay);
    // fails like addServer, where the name of any other shown server counts.
    QFuture<void> editServer(int position, const zuel::DnsServerConfig& config);
    // Deletes the rows of that server's name. A failure is shown and logged.
    QFuture<void> deleteServer(int position);

signals:
    // After the read and after every stored change.
    void changed();

private:
    // The position of the shown server with exactly this name other than `except`, or -1.
    int positionOfName(const QString& name, int except = -1) const;

    store::DatabaseManagers m_managers;
    QList<store::DnsServer> m_servers;
    bool m_loading = true;
    std::optional<QString> m_loadError;
};

}  // namespace kaliro::routing
