/*
 * Stands in for the store, the environment and the Wintun provider, so that a configuration can be
 * built without a real database, network or driver. InMemoryStoreReader answers from public
 * containers that a test fills beforehand, or passes some reads to a real reader. TestEnvironment
 * and FakeWintun count or record the calls made to them and fail when their error strings are set.
 * Where a download would leave files, TestEnvironment creates empty ones under the support
 * directory, which must already exist.
 */
#pragma once

#include "app/core_control/config/config_environment.h"
#include "app/core_control/config/config_exception.h"
#include "app/core_control/config/config_store_reader.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/wintun_provider.h"
#include "app/base/preference_store.h"

#include <google/protobuf/text_format.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>

namespace kaliro::core_control::testing {

// Reads a message from protobuf text format. Malformed text throws with the type and the text in
// the message, so a mistake in a fixture shows up where it is made.
template <typename Message>
Message parse(const std::string& text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        throw std::invalid_argument("not a " + message.GetTypeName() + ": " + text);
    return message;
}

inline QFuture<void> readyFuture() { return QtFuture::makeReadyFuture(); }

// Gives a future that has already failed; waiting on it rethrows the reason as a runtime_error.
// The exception has to be set before finish(), since a finished promise no longer takes one.
inline QFuture<void> failedFuture(const std::string& reason)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(reason)));
    promise.finish();
    return promise.future();
}

// Test doubles of what the configuration build reads, shared by the tests and the
// benchmark.

// The store as plain rows; starts with the sets and the selector of a fresh database.
class InMemoryStoreReader : public ConfigStoreReader {
public:
    // The given paths go into the geo configs of the built-in sets. As long as they are not empty,
    // resolveGeo keeps them and does not ask for the full geo files on account of these sets.
    InMemoryStoreReader(const QString& simplifiedGeosite, const QString& simplifiedGeoip)
    {
        const auto geosite = [&](const char* code) {
            return parse<zuel::GeositeConfig>("codes: \"" + std::string(code) + "\" filepath: \"" + simplifiedGeosite.toStdString() + "\"");
        };
        const auto geoip = [&](const char* code) {
            return parse<zuel::GeoIPConfig>("codes: \"" + std::string(code) + "\" filepath: \"" + simplifiedGeoip.toStdString() + "\"");
        };
        // Both names exist as a domain set and as an IP set, with no geo config and no members.
        // The resolver tracks the two kinds separately, so the shared names do not clash.
        for (const char* name : {"自定义直连", "自定义代理"}) {
            sets.atomicDomainSets.push_back({name, std::nullopt, false, {}, {}});
            sets.atomicIpSets.push_back({name, false, std::nullopt, {}, {}});
        }
        sets.atomicDomainSets.push_back({"GFW", geosite("gfw"), true, {}, {}});
        sets.atomicDomainSets.push_back({"CN", geosite("cn"), true, {}, {}});
        sets.atomicDomainSets.push_back({"CN游戏", geosite("category-games@cn"), true, {}, {}});
        sets.atomicDomainSets.push_back({"私有", geosite("private"), false, {}, {}});
        sets.atomicIpSets.push_back({"GFW", false, geoip("gfw"), {}, {}});
        sets.atomicIpSets.push_back({"CN", false, geoip("cn"), {}, {}});
        sets.atomicIpSets.push_back({"私有", false, geoip("private"), {}, {}});
        // The second argument is the opposite name, by which rules can also reach the set; then
        // come the included and the excluded members. The IP versions below have no opposite name.
        addGreatDomainSet("黑名单代理", "黑名单直连", {"GFW", "自定义代理"}, {"自定义直连"});
        addGreatDomainSet("白名单直连", "白名单代理", {"私有", "CN", "CN游戏", "自定义直连"}, {"自定义代理"});
        addGreatDomainSet("全局直连", "全局代理", {"私有", "自定义直连"}, {"自定义代理"});
        addGreatIpSet("黑名单代理", {"GFW", "自定义代理"}, {"自定义直连"});
        addGreatIpSet("白名单直连", {"CN", "私有", "自定义直连"}, {"自定义代理"});
        addGreatIpSet("全局直连", {"私有", "自定义直连"}, {"自定义代理"});
        sets.appSets.push_back({"代理", {}, {}});
        sets.appSets.push_back({"直连", {}, {}});
        selectors["代理"] = SelectorRow{"代理", parse<zuel::SelectorConfig>("tag: \"代理\" strategy: LEAST_PING"), {}, {}, {}};
    }

    // The names are stored twice: the resolver finds the set by those in the row, while the
    // message is what reaches the configuration. Rows keep the order of the calls, and with a
    // repeated name the resolver uses the first.
    void addGreatDomainSet(const QString& name, const QString& opposite, const QStringList& in, const QStringList& ex)
    {
        zuel::GreatDomainSetConfig set;
        set.set_name(name.toStdString());
        set.set_oppositename(opposite.toStdString());
        for (const QString& n : in)
            set.add_innames(n.toStdString());
        for (const QString& n : ex)
            set.add_exnames(n.toStdString());
        sets.greatDomainSets.push_back({name, opposite, set});
    }

    void addGreatIpSet(const QString& name, const QStringList& in, const QStringList& ex)
    {
        zuel::GreatIPSetConfig set;
        set.set_name(name.toStdString());
        for (const QString& n : in)
            set.add_innames(n.toStdString());
        for (const QString& n : ex)
            set.add_exnames(n.toStdString());
        sets.greatIpSets.push_back({name, set});
    }

    // Adding an id again replaces the earlier node.
    void addNode(qint64 id, const std::string& handlerConfigText)
    {
        nodes[id] = NodeRow{id, parse<zuel::HandlerConfig>(handlerConfigText)};
    }

    std::optional<CustomRouteModeRow> customRouteMode(const QString& name) override
    {
        // A set source answers alone: when it has no such mode, customModes is not tried.
        if (customModeSource)
            return customModeSource->customRouteMode(name);
        const auto it = customModes.find(name);
        if (it == customModes.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<DnsServerRow> dnsServers() override { return dnsServerSource ? dnsServerSource->dnsServers() : servers; }
    std::vector<zuel::Record> dnsRecords() override { return records; }
    // Returns a copy, which matters because resolveGeo moves the members out of the rows it is
    // given. The reader can thus serve several builds with its own sets unchanged.
    SetRows setRows() override { return sets; }
    // Follows the order of the names asked for and leaves out unknown ones, so the result may be
    // shorter than the request. A name given twice is returned twice.
    std::vector<SelectorRow> selectorsNamed(const std::vector<QString>& names) override
    {
        std::vector<SelectorRow> found;
        for (const QString& name : names)
            if (const auto it = selectors.find(name); it != selectors.end())
                found.push_back(it->second);
        return found;
    }
    std::vector<NodeRow> nodesByIds(const std::vector<qint64>& ids) override
    {
        std::vector<NodeRow> found;
        // Same rule as for selectors: the order of the request, with unknown ids dropped.
        for (qint64 id : ids)
            if (const auto it = nodes.find(id); it != nodes.end())
                found.push_back(it->second);
        return found;
    }

    std::map<QString, CustomRouteModeRow> customModes;
    // When set, the custom modes come from here (a real store) instead of customModes.
    std::shared_ptr<ConfigStoreReader> customModeSource;
    // When set, the DNS servers come from here (a real store) instead of servers.
    std::shared_ptr<ConfigStoreReader> dnsServerSource;
    std::vector<DnsServerRow> servers;
    std::vector<zuel::Record> records;
    SetRows sets;
    std::map<QString, SelectorRow> selectors;
    std::map<qint64, NodeRow> nodes;
};

// Paths under a temporary support directory; downloads recorded and answered as set.
class TestEnvironment : public ConfigEnvironment {
public:
    explicit TestEnvironment(const QString& supportDir) : m_support(supportDir) {}

    QString supportDirectory() const override { return m_support; }
    QString cacheDirectory() const override { return in("cache"); }
    QString geositeFilePath() const override { return in("geosite.dat"); }
    QString geoipFilePath() const override { return in("geoip.dat"); }
    QString simplifiedGeositeFilePath() const override { return in("geosite_simplified.dat"); }
    QString simplifiedGeoipFilePath() const override { return in("geoip_simplified.dat"); }
    // The name is the SHA-256 of the URL in hex, so a URL always maps to the same file and its
    // slashes or query never reach the file system.
    QString clashRuleFilePath(const QString& url) const override
    {
        return in("clash_rules/" + QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    QString databaseFilePath() const override { return in("zuel_database.sqlite"); }
    // Unlike the path getters above, the two log directories are created when asked for.
    QString tunnelLogsDirectory() override { return made("tunnel_logs"); }
    QString debugLogsDirectory() override { return made("debug_logs"); }
    // A fixed name lets a test predict the full path of the core's log.
    QString coreLogFileName() const override { return QStringLiteral("1.0.0-2026-01-02 03_04_05.678.txt"); }
    QString cpuArchitecture() const override { return QStringLiteral("amd64"); }
    // Hands out 40000, 40001 and so on without opening a socket, so the ports in a built
    // configuration are predictable.
    int freeLoopbackPort() override { return m_nextPort++; }

    QFuture<void> download(const QString& url, const QString& destination) override
    {
        // Recorded before the error check, so failed attempts are listed as well.
        downloads << url;
        if (!downloadError.empty())
            return failedFuture(downloadError);
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // Opening for writing creates an empty file, enough for code that checks only whether it
        // exists. The temporary QFile closes it at once.
        QFile(destination).open(QIODevice::WriteOnly);
        return readyFuture();
    }
    bool hasGeoDownloadSource() const override { return geoSource; }
    Task<void> downloadAndProcessGeo() override
    {
        // Counts requests, including those that go on to fail. The job captures this object and
        // reads geoError when it runs, so the environment must outlive the task.
        ++geoDownloads;
        Task<void> task(QCoreApplication::instance(), [this](const TaskControl&) {
            if (!geoError.empty())
                return failedFuture(geoError);
            for (const char* name : {"geosite.dat", "geoip.dat"})
                QFile(in(name)).open(QIODevice::WriteOnly);
            return readyFuture();
        });
        task.start();
        return task;
    }
    QFuture<void> writeStaticGeo() override
    {
        ++staticGeoWrites;
        // Creates the simplified files only; the full ones come from downloadAndProcessGeo, so a
        // test can tell from the files which of the two ran.
        for (const char* name : {"geosite_simplified.dat", "geoip_simplified.dat"})
            QFile(in(name)).open(QIODevice::WriteOnly);
        return readyFuture();
    }

    QStringList downloads;
    int geoDownloads = 0;
    int staticGeoWrites = 0;
    // While one of these error strings is not empty, each matching call fails with it as the
    // reason; clearing it makes later calls succeed.
    std::string downloadError;
    std::string geoError;
    bool geoSource = true;

private:
    // Only joins the path and creates nothing; made() also creates the directory.
    QString in(const QString& name) const { return QDir(m_support).filePath(name); }
    QString made(const QString& name)
    {
        QDir().mkpath(in(name));
        return in(name);
    }

    QString m_support;
    int m_nextPort = 40000;
};

class FakeWintun : public WintunProvider {
public:
    // A fixed path that is only reported, never created.
    QString wintunDirectory() const override { return QStringLiteral("/support/wintun/bin"); }
    QFuture<void> ensureWintun() override
    {
        // Counted before the outcome is chosen, so a failing call counts too.
        ++calls;
        return error.empty() ? readyFuture() : failedFuture(error);
    }
    int calls = 0;
    std::string error;
};

}  // namespace kaliro::core_control::testing
