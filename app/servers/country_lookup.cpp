#include "app/servers/country_lookup.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/routing/rules/domain_validation.h"
#include "app/servers/server_core_api.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QPromise>

#include <memory>

namespace kaliro::servers {

QFuture<QStringList> SystemNameResolver::resolve(const QString& host)
{
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QFuture<QStringList> future = promise->future();
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo& info) {
        QStringList addresses;
        for (const QHostAddress& address : info.addresses())
            addresses.append(address.toString());
        promise->addResult(addresses);
        promise->finish();
    });
    return future;
}

QFuture<std::optional<QString>> lookupCountryCode(NameResolver& resolver, ServerCoreApi& api, const QString& address)
{
    QFuture<QString> target =
        routing::isValidDomain(address)
            ? resolver.resolve(address).then([address](const QStringList& found) { return found.isEmpty() ? address : found.front(); })
            : QtFuture::makeReadyFuture(address);
    ServerCoreApi* core = &api;
    return target
        .then(QCoreApplication::instance(),
              [core](const QString& ip) {
                  zuel::api::GeoIPRequest request;
                  request.add_ips(ip.toStdString());
                  return core->geoIP(request);
              })
        .unwrap()
        .then([](const zuel::api::GeoIPResponse& reply) -> std::optional<QString> {
            if (reply.countries_size() == 0)
                return std::nullopt;
            return QString::fromStdString(reply.countries(0));
        })
        .onFailed([](const std::exception& e) -> std::optional<QString> {
            appLogger().log(LogLevel::debug, QStringLiteral("getCountryCode error"), QString::fromStdString(e.what()));
            return std::nullopt;
        })
        .onFailed([]() -> std::optional<QString> {
            appLogger().debug(QStringLiteral("getCountryCode error"));
            return std::nullopt;
        });
}

}  // namespace kaliro::servers
