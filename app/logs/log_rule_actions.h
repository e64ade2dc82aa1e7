#pragma once

#include "zuel/common/geo.pb.h"
#include "zuel/geo_sets.pb.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace kaliro::store {
class AppDatabase;
}
namespace kaliro::core_control {
class CoreController;
}

namespace kaliro::logs {

// Where the add actions of a connection's details store their values: insert-or-ignore
// into the apps, geo_domains and cidrs tables (a value already in the set stays as it
// is), and the running core told of a new domain.
class LogRuleStore {
public:
    virtual ~LogRuleStore() = default;
    virtual QFuture<void> insertApp(const QString& setName, const zuel::AppId& app) = 0;
    virtual QFuture<void> insertDomain(const QString& setName, const zuel::common::geo::Domain& domain) = 0;
    virtual QFuture<void> insertCidr(const QString& setName, const zuel::common::geo::CIDR& cidr) = 0;
    virtual void tellCoreDomain(const QString& setName, const zuel::common::geo::Domain& domain) = 0;
};

// The store's tables and the core controller (null: the core is never told).
class DatabaseLogRuleStore final : public LogRuleStore {
public:
    DatabaseLogRuleStore(store::AppDatabase& database, core_control::CoreController* core) : m_database(database), m_core(core) {}
    QFuture<void> insertApp(const QString& setName, const zuel::AppId& app) override;
    QFuture<void> insertDomain(const QString& setName, const zuel::common::geo::Domain& domain) override;
    QFuture<void> insertCidr(const QString& setName, const zuel::common::geo::CIDR& cidr) override;
    void tellCoreDomain(const QString& setName, const zuel::common::geo::Domain& domain) override;

private:
    store::AppDatabase& m_database;
    core_control::CoreController* m_core;
};

// What an address line adds: a domain name, or an IP address as its CIDR of one
// address. A trailing ":port" and IPv6 brackets are removed first; none when what is
// left is neither (no add button is offered for it).
using AddressRuleValue = std::variant<zuel::common::geo::Domain, zuel::common::geo::CIDR>;
std::optional<AddressRuleValue> addressRuleValue(const QString& destination);

// The add actions. A direct entry's values go to the proxy sets, a proxied entry's to
// the direct sets. Each future gives true once stored (also when it was already
// there), false after a failure: a unique-constraint clash (SQLite 2067) shows the
// conflict message, other store failures are dropped, anything else is logged at
// debug level. `context` guards the continuations.
QFuture<bool> addAppKeywordRule(LogRuleStore& store, QObject* context, const QString& appName, bool direct);
QFuture<bool> addExactAppRule(LogRuleStore& store, QObject* context, const QString& appPath, bool direct);
// Stores, then tells the core; the future does not wait for the core.
QFuture<bool> addDomainRule(LogRuleStore& store, QObject* context, const QString& domain, bool direct);
// A domain as addDomainRule, an IP address into the cidrs; nothing for anything else.
QFuture<bool> addAddressRule(LogRuleStore& store, QObject* context, const QString& destination, bool direct);

}  // namespace kaliro::logs
