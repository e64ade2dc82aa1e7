/*
 * Keeps the list of DNS servers in step with the database table: built-in servers first, then the
 * stored rows. Each change is checked against the list in memory, written to the store, and
 * applied to the list in the callback once the write has succeeded. Since other changes may finish
 * in between, callbacks find their entry again by id and do not rely on the position they started
 * with. The returned future completes after the list has changed and the signal has gone out.
 */
#include "app/routing/control/dns_server_list_model.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/routing/control/dns_server_form_state.h"

namespace kaliro::routing {
namespace {

QString duplicateNameText() { return tr2(QStringLiteral("Duplicate DNS server name"), QStringLiteral("DNS服务器名称与已有DNS服务器重复")); }

// The name column is taken from the config's own name, so the two agree in every row written here.
// The id is left unset: an insert gets it from the store, and an update selects its row by id.
store::DnsServersCompanion companionOf(const zuel::DnsServerConfig& config)
{
    store::DnsServersCompanion values;
    values.name = QString::fromStdString(config.name());
    values.dnsServer = config;
    return values;
}

}  // namespace

DnsServerListModel::DnsServerListModel(store::DatabaseManagers managers, QObject* parent)
    : QObject(parent), m_managers(std::move(managers)), m_servers(defaultDnsServers())
{
    whenFinished(m_managers.dnsServers().getAll(), this, [this](Outcome<QList<store::DnsServer>> outcome) {
        m_loading = false;
        if (outcome.ok()) {
            // Appended, never put in front: isUserServer() and positionOfId() count on the
            // defaults filling the first kDefaultCount places.
            m_servers.append(*outcome.value);
        } else {
            m_loadError = errorText(outcome.error);
            appLogger().error(QStringLiteral("loadDnsServers error"), *m_loadError);
        }
        emit changed();
    });
}

int DnsServerListModel::positionOfName(const QString& name, int except) const
{
    // Starts at 0 so that the defaults' names are taken too. The comparison is exact, so names
    // that differ only in case do not clash, and the default `except` of -1 skips no entry.
    for (int i = 0; i < m_servers.size(); ++i)
        if (i != except && m_servers[i].name == name)
            return i;
    return -1;
}

int DnsServerListModel::positionOfId(qint64 id) const
{
    // Skips the defaults, which all carry id 0 and are not rows of the table.
    for (int i = kDefaultCount; i < m_servers.size(); ++i)
        if (m_servers[i].id == id)
            return i;
    return -1;
}

QFuture<void> DnsServerListModel::addServer(const zuel::DnsServerConfig& config)
{
    if (positionOfName(QString::fromStdString(config.name())) >= 0)
        return failedFuture(Error(duplicateNameText()));
    Completer<void> done;
    // The config is captured by value, as the caller's reference may be gone when the write
    // finishes.
    whenFinished(m_managers.dnsServers().insert(companionOf(config)), this, [this, done, config](Outcome<qint64> outcome) {
        if (!outcome.ok()) {
            appLogger().error(QStringLiteral("addDnsServer error"), errorText(outcome.error));
            done.fail(outcome.error);
            return;
        }
        store::DnsServer row;
        row.id = *outcome.value;
        row.name = QString::fromStdString(config.name());
        row.dnsServer = config;
        m_servers.append(std::move(row));
        emit changed();
        done.succeed();
    });
    return done.future();
}

QFuture<void> DnsServerListModel::editServer(int position, const zuel::DnsServerConfig& config)
{
    // The position may be stale if the list changed while the editor was open, so one beyond the
    // end is refused as well as a default's.
    if (!isUserServer(position) || position >= m_servers.size())
        return failedFuture(Error(tr2(QStringLiteral("The server list has changed"), QStringLiteral("服务器列表已改变"))));
    // The server's own position is excluded, otherwise saving it under an unchanged name would
    // clash with itself.
    if (positionOfName(QString::fromStdString(config.name()), position) >= 0)
        return failedFuture(Error(duplicateNameText()));
    // Taken before the write because positions can shift: if the server at 4 is deleted while 5 is
    // being saved, the edited one is at 4 when the callback runs.
    const qint64 id = m_servers[position].id;
    Completer<void> done;
    whenFinished(m_managers.dnsServers().byId(id).update(companionOf(config)), this, [this, done, config, id](Outcome<qint64> outcome) {
        if (!outcome.ok()) {
            appLogger().error(QStringLiteral("editDnsServer error"), errorText(outcome.error));
            done.fail(outcome.error);
            return;
        }
        // The entry keeps its place even when another was deleted meanwhile.
        if (const int at = positionOfId(id); at >= 0) {
            m_servers[at].name = QString::fromStdString(config.name());
            m_servers[at].dnsServer = config;
            emit changed();
        }
        done.succeed();
    });
    return done.future();
}

QFuture<void> DnsServerListModel::deleteServer(int position)
{
    // A default or a position outside the list counts as nothing to delete: the future is already
    // done and the store is not touched.
    if (!isUserServer(position) || position >= m_servers.size())
        return doneFuture();
    // A copy, since the list may change before the callback needs the id.
    const store::DnsServer server = m_servers[position];
    Completer<void> done;
    whenFinished(m_managers.dnsServers().where([name = server.name](const auto& f) { return f.name == name; }).remove(), this,
                 [this, done, server](Outcome<qint64> outcome) {
                     if (!outcome.ok()) {
                         const QString text = errorText(outcome.error);
                         appLogger().error(QStringLiteral("deleteDnsServer error"), text);
                         showSnackbar(tr2(QStringLiteral("Failed to delete DNS server: "), QStringLiteral("删除DNS服务器失败：")) + text);
                         done.fail(outcome.error);
                         return;
                     }
                     if (const int at = positionOfId(server.id); at >= 0) {
                         m_servers.removeAt(at);
                         emit changed();
                     }
                     done.succeed();
                 });
    return done.future();
}

}  // namespace kaliro::routing
