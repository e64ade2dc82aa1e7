/*
 * Turns a value from a log entry into a routing rule in the set opposite to the route the entry
 * took. Each action builds a protobuf value, starts the insert through guarded, and passes the
 * result to reported, which turns success or failure into a bool. Domain rules have one more step:
 * after a successful insert the core is told, while app and CIDR rules end with the insert.
 * DatabaseLogRuleStore is the store behind these actions and reduces each insert to its end or its
 * error. The store is held by plain reference or pointer across the asynchronous steps, so it must
 * outlive them.
 */
#include "app/logs/log_rule_actions.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/core_control/controller/core_controller.h"
#include "app/routing/rules/address_validation.h"
#include "app/routing/rules/domain_validation.h"
#include "app/store/dao/database_managers.h"
#include "app/store/store_error.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace kaliro::logs {

namespace {

// The built-in sets of the default modes; stored names, never translated.
const QString kDirectAppSet = QStringLiteral("直连");
const QString kProxyAppSet = QStringLiteral("代理");
const QString kCustomDirectSet = QStringLiteral("自定义直连");
const QString kCustomProxySet = QStringLiteral("自定义代理");

constexpr int kUniqueConstraint = 2067;

// `direct` describes the route the entry took, not the wanted one: true selects the proxy set, so
// that the new rule reverses the route.
QString appSet(bool direct) { return direct ? kProxyAppSet : kDirectAppSet; }
QString customSet(bool direct) { return direct ? kCustomProxySet : kCustomDirectSet; }

// True when stored; a failure is reported as the action's failure rule says.
QFuture<bool> reported(QFuture<void> stored, QObject* context, const QString& logTag)
{
    Completer<bool> done;
    whenFinished(stored, context, [done, logTag](Outcome<void> outcome) {
        if (outcome.ok()) {
            done.succeed(true);
            return;
        }
        // The outcome holds only an exception pointer; rethrowing it here lets the catch clauses
        // choose by type.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const store::StoreError& e) {
            // A store error with another code, or a clash while no localizations are loaded, shows
            // nothing and still ends in false below.
            if (e.extendedCode() == kUniqueConstraint && currentLocalizations())
                showSnackbar(tr2(QStringLiteral("Addition failed because the rule confilcts with an existing rule."),
                                 QStringLiteral("添加规则失败,与已有的规则冲突")));
        } catch (...) {
            appLogger().debug(logTag + QStringLiteral(" ") + errorText(outcome.error));
        }
        // Failures settle as a plain false, so callers of the add actions can read the result
        // without handling an exception.
        done.succeed(false);
    });
    return done.future();
}

// An insert can fail by throwing before it returns a future. Turning that into a failed future
// sends both kinds of failure through the same handling in reported.
QFuture<void> guarded(const std::function<QFuture<void>()>& insert)
{
    try {
        return insert();
    } catch (...) {
        return failedFuture(std::current_exception());
    }
}

zuel::common::geo::Domain fullDomain(const QString& domain)
{
    zuel::common::geo::Domain value;
    value.set_type(zuel::common::geo::Full);
    value.set_value(domain.toStdString());
    return value;
}

QFuture<bool> addApp(LogRuleStore& store, QObject* context, zuel::AppIdType type, const QString& value, bool direct, const QString& logTag)
{
    zuel::AppId app;
    app.set_type(type);
    app.set_value(value.toStdString());
    // Capturing by reference is fine here because guarded runs the lambda before it returns;
    // nothing keeps it for later.
    return reported(guarded([&] { return store.insertApp(appSet(direct), app); }), context, logTag);
}

// The insert's end without its row; the application object guards it, as the store outlives every view.
template <typename Row>
QFuture<void> toVoid(QFuture<Row> insert)
{
    Completer<void> done;
    // Only the error is carried over, and an empty one means success; the inserted row is dropped.
    whenFinished(insert, QCoreApplication::instance(), [done](Outcome<Row> outcome) { done.settle(Outcome<void>{outcome.error}); });
    return done.future();
}

}  // namespace

QFuture<void> DatabaseLogRuleStore::insertApp(const QString& setName, const zuel::AppId& app)
{
    store::AppsCompanion row;
    row.appSetName = setName;
    row.appId = app;
    // insertOrIgnore makes a repeated add of the same app end as a success, so the action gives
    // true for it too.
    return toVoid(store::DatabaseManagers(m_database).apps().insertOrIgnore(row));
}

QFuture<void> DatabaseLogRuleStore::insertDomain(const QString& setName, const zuel::common::geo::Domain& domain)
{
    store::GeoDomainsCompanion row;
    row.domainSetName = setName;
    row.geoDomain = domain;
    return toVoid(store::DatabaseManagers(m_database).geoDomains().insertOrIgnore(row));
}

QFuture<void> DatabaseLogRuleStore::insertCidr(const QString& setName, const zuel::common::geo::CIDR& cidr)
{
    store::CidrsCompanion row;
    row.ipSetName = setName;
    row.cidr = cidr;
    return toVoid(store::DatabaseManagers(m_database).cidrs().insertOrIgnore(row));
}

void DatabaseLogRuleStore::tellCoreDomain(const QString& setName, const zuel::common::geo::Domain& domain)
{
    // A failure is the core controller's to handle.
    if (m_core)
        (void)m_core->addGeoDomain(setName, domain);
}

std::optional<AddressRuleValue> addressRuleValue(const QString& destination)
{
    QString host = destination.trimmed();
    // The port is optional here: "[::1]:443" and "[::1]" both give "::1".
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]*)\\](?::\\d+)?$"));
    // The host part may not contain a colon, so "example.com:443" gives "example.com", while a
    // bare IPv6 address such as "2001:db8::1" doesn't match and keeps its last group.
    static const QRegularExpression withPort(QStringLiteral("^([^:]*):\\d+$"));
    if (const QRegularExpressionMatch m = bracketed.match(host); m.hasMatch())
        host = m.captured(1);
    else if (const QRegularExpressionMatch p = withPort.match(host); p.hasMatch())
        host = p.captured(1);
    if (routing::isValidDomain(host))
        return fullDomain(host);
    if (!routing::isValidIpAddress(host))
        return std::nullopt;
    const QHostAddress address(host);
    zuel::common::geo::CIDR cidr;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 ip = address.toIPv4Address();
        const char bytes[4] = {char(ip >> 24), char(ip >> 16), char(ip >> 8), char(ip)};
        cidr.set_ip(bytes, 4);
        // The prefix covers all 32 bits, so the rule matches this one address; the IPv6 branch
        // does the same with 128.
        cidr.set_prefix(32);
    } else {
        const Q_IPV6ADDR ip = address.toIPv6Address();
        cidr.set_ip(reinterpret_cast<const char*>(ip.c), 16);
        cidr.set_prefix(128);
    }
    return cidr;
}

QFuture<bool> addAppKeywordRule(LogRuleStore& store, QObject* context, const QString& appName, bool direct)
{
    return addApp(store, context, zuel::Keyword, appName, direct, QStringLiteral("add app name error"));
}

QFuture<bool> addExactAppRule(LogRuleStore& store, QObject* context, const QString& appPath, bool direct)
{
    return addApp(store, context, zuel::Exact, appPath, direct, QStringLiteral("add exact app id error"));
}

QFuture<bool> addDomainRule(LogRuleStore& store, QObject* context, const QString& domain, bool direct)
{
    // Set name and value are computed once and copied into the continuation, so the core is told
    // exactly what was stored.
    const QString set = customSet(direct);
    const zuel::common::geo::Domain value = fullDomain(domain);
    QFuture<bool> stored =
        reported(guarded([&] { return store.insertDomain(set, value); }), context, QStringLiteral("add geo domain error"));
    // The button is marked first; the core is told after.
    Completer<bool> done;
    // The continuation keeps a pointer, not a copy, so the store must still exist when the insert
    // finishes.
    LogRuleStore* target = &store;
    whenFinished(stored, context, [done, target, set, value](Outcome<bool> outcome) {
        const bool ok = outcome.ok() && *outcome.value;
        done.succeed(ok);
        if (ok)
            target->tellCoreDomain(set, value);
    });
    return done.future();
}

QFuture<bool> addAddressRule(LogRuleStore& store, QObject* context, const QString& destination, bool direct)
{
    const std::optional<AddressRuleValue> value = addressRuleValue(destination);
    // A destination that is neither a domain nor an IP address stores nothing and gives true at
    // once, without touching the store.
    if (!value)
        return QtFuture::makeReadyFuture(true);
    const QString set = customSet(direct);
    // The variant decides the table: a domain goes to insertDomain and then to the core, an IP
    // address to insertCidr below.
    if (const auto* domain = std::get_if<zuel::common::geo::Domain>(&*value)) {
        QFuture<bool> stored =
            reported(guarded([&] { return store.insertDomain(set, *domain); }), context, QStringLiteral("add address error"));
        Completer<bool> done;
        LogRuleStore* target = &store;
        whenFinished(stored, context, [done, target, set, domain = *domain](Outcome<bool> outcome) {
            const bool ok = outcome.ok() && *outcome.value;
            // The core call is started before the future settles, the reverse of the order in
            // addDomainRule; its result isn't awaited in either.
            if (ok)
                target->tellCoreDomain(set, domain);
            done.succeed(ok);
        });
        return done.future();
    }
    const auto& cidr = std::get<zuel::common::geo::CIDR>(*value);
    // The store has no call that tells the core of a CIDR, so the reported insert is already the
    // whole result.
    return reported(guarded([&] { return store.insertCidr(set, cidr); }), context, QStringLiteral("add address error"));
}

}  // namespace kaliro::logs
