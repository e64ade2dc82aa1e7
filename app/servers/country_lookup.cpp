/*
 * Finds the country of a server address in two asynchronous steps: a domain name is first resolved
 * to its addresses, then the core is asked about one of them through geoIP. Both steps report to
 * one shared Completer, and an error in either ends as a success that holds nullopt, so a caller
 * handles a missing country but no failure.
 */
#include "app/servers/country_lookup.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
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
    // With the application object as context, the callback runs on that object's thread. The
    // lambda's copy of the shared promise keeps it alive after this method has returned.
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo& info) {
        QStringList addresses;
        for (const QHostAddress& address : info.addresses())
            addresses.append(address.toString());
        // A lookup that failed has no addresses, so it ends as an empty list and not as an error.
        promise->addResult(addresses);
        promise->finish();
    });
    return future;
}

QFuture<std::optional<QString>> lookupCountryCode(NameResolver& resolver, ServerCoreApi& api, const QString& address)
{
    // Any failure on the way gives no country.
    Completer<std::optional<QString>> country;
    const auto failed = [country](const std::exception_ptr& error) {
        appLogger().log(LogLevel::debug, QStringLiteral("getCountryCode error"), errorText(error));
        country.succeed(std::nullopt);
    };
    QObject* application = QCoreApplication::instance();
    // The core is captured as a plain pointer, so api has to outlive a name lookup that is still
    // pending.
    const auto ask = [core = &api, application, country, failed](const QString& ip) {
        zuel::api::GeoIPRequest request;
        request.add_ips(ip.toStdString());
        whenFinished(core->geoIP(request), application, [country, failed](const Outcome<zuel::api::GeoIPResponse>& reply) {
            if (!reply.ok())
                return failed(reply.error);
            country.succeed(reply.value->countries_size() == 0 ? std::nullopt
                                                               : std::optional(QString::fromStdString(reply.value->countries(0))));
        });
    };
    if (!routing::isValidDomain(address))
        ask(address);
    else
        whenFinished(resolver.resolve(address), application, [ask, failed, address](const Outcome<QStringList>& found) {
            if (!found.ok())
                return failed(found.error);
            ask(found.value->isEmpty() ? address : found.value->front());
        });
    return country.future();
}

}  // namespace kaliro::servers
