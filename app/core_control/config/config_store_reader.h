#pragma once

#include "zuel/dns.pb.h"
#include "zuel/geo_sets.pb.h"
#include "zuel/handler.pb.h"
#include "zuel/router.pb.h"
#include "zuel/selector.pb.h"
#include "zuel/common/geo.pb.h"
#include "app/store/shared_message.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kaliro::core_control {

// What the configuration build reads from the local store, as plain values. Lists
// come in row order (rowid), which is the order the core receives them in.
// The rules are shared with the row as read (a mode may hold thousands), not copied.
struct CustomRouteModeRow {
    QString name;
    store::SharedMessage<zuel::RouterConfig> routerConfig;
    store::SharedMessage<zuel::DnsRules> dnsRules;
};

struct DnsServerRow {
    QString name;
    zuel::DnsServerConfig dnsServer;
};

// A small set's members are read straight into the list the configuration takes over
// (a set may hold a million).
struct AtomicIpSetRow {
    QString name;
    bool inverse = false;
    std::optional<zuel::GeoIPConfig> geoIpConfig;
    QStringList clashRuleUrls;
    google::protobuf::RepeatedPtrField<zuel::common::geo::CIDR> cidrs;  // the set's cidrs rows
};

struct GreatIpSetRow {
    QString name;
    zuel::GreatIPSetConfig config;
};

struct AtomicDomainSetRow {
    QString name;
    std::optional<zuel::GeositeConfig> geositeConfig;
    bool useBloomFilter = false;
    QStringList clashRuleUrls;
    google::protobuf::RepeatedPtrField<zuel::common::geo::Domain> domains;  // the set's geo_domains rows
};

struct GreatDomainSetRow {
    QString name;
    QString oppositeName;
    zuel::GreatDomainSetConfig set;
};

struct AppSetRow {
    QString name;
    QStringList clashRuleUrls;
    google::protobuf::RepeatedPtrField<zuel::AppId> appIds;  // the set's apps rows
};

// Every set the rules may name, each list in row order.
struct SetRows {
    std::vector<AtomicIpSetRow> atomicIpSets;
    std::vector<GreatIpSetRow> greatIpSets;
    std::vector<AtomicDomainSetRow> atomicDomainSets;
    std::vector<GreatDomainSetRow> greatDomainSets;
    std::vector<AppSetRow> appSets;
};

// A handler_selectors row with its relation rows, each in row order.
struct SelectorRow {
    QString name;
    zuel::SelectorConfig config;
    std::vector<quint32> handlerIds;
    QStringList groupNames;
    std::vector<quint32> subscriptionIds;
};

struct NodeRow {
    qint64 id = 0;
    store::SharedMessage<zuel::HandlerConfig> config;  // shared with the row as read
};

// The narrow read access of the configuration build. Called off the UI thread and
// may block; failures are the store's errors (StoreError).
class ConfigStoreReader {
public:
    virtual ~ConfigStoreReader() = default;

    virtual std::optional<CustomRouteModeRow> customRouteMode(const QString& name) = 0;
    virtual std::vector<DnsServerRow> dnsServers() = 0;
    virtual std::vector<zuel::Record> dnsRecords() = 0;
    virtual SetRows setRows() = 0;
    // The rows among these names that exist, in any order, read together.
    virtual std::vector<SelectorRow> selectorsNamed(const std::vector<QString>& names) = 0;
    std::optional<SelectorRow> selector(const QString& name);
    // The rows among these ids that exist, in any order.
    virtual std::vector<NodeRow> nodesByIds(const std::vector<qint64>& ids) = 0;
};

inline std::optional<SelectorRow> ConfigStoreReader::selector(const QString& name)
{
    std::vector<SelectorRow> rows = selectorsNamed({name});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

}  // namespace kaliro::core_control
