#pragma once

#include "app/base/preference_codec.h"
#include "app/base/preference_enums.h"
#include "app/base/preferences_file.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace kaliro {

// Every key with a default: type, key, Key (for the setter's name), default.
// The key names are the stored names and must not change (note the spelling of
// socksUdpAccociateAddress).
#define KALIRO_PREFERENCES_WITH_DEFAULT(X)                                                                        \
    X(InboundMode, inboundMode, InboundMode, InboundMode::tun)                                                    \
    X(bool, connect, Connect, false)                                                                              \
    X(bool, alwaysOn, AlwaysOn, false)                                                                            \
    X(bool, fakeDns, FakeDns, true)                                                                               \
    X(ProxySelectorMode, proxySelectorMode, ProxySelectorMode, ProxySelectorMode::manual)                         \
    X(ProxySelectorManualNodeSelectionMode, proxySelectorManualMode, ProxySelectorManualMode,                     \
      ProxySelectorManualNodeSelectionMode::single)                                                               \
    X(BalanceStrategy, proxySelectorManualMultipleBalanceStrategy, ProxySelectorManualMultipleBalanceStrategy,    \
      BalanceStrategy::MEMORY)                                                                                    \
    X(bool, proxyShare, ProxyShare, false)                                                                        \
    X(QString, proxyShareListenAddress, ProxyShareListenAddress, QStringLiteral("0.0.0.0"))                       \
    X(qint64, proxyShareListenPort, ProxyShareListenPort, 1080)                                                   \
    X(QString, socksUdpAccociateAddress, SocksUdpAccociateAddress, QString())                                     \
    X(SniffPreference, sniffPreference, SniffPreference, SniffPreference::whenNoDomain)                           \
    X(bool, fallbackToProxy, FallbackToProxy, false)                                                              \
    X(Tun46Setting, tun46Setting, Tun46Setting, Tun46Setting::DYNAMIC)                                            \
    X(bool, rejectQuicHysteria, RejectQuicHysteria, true)                                                         \
    X(bool, dynamicSystemProxyPorts, DynamicSystemProxyPorts, false)                                              \
    X(qint64, httpPort, HttpPort, 10801)                                                                          \
    X(qint64, socksPort, SocksPort, 10800)                                                                        \
    X(bool, enableDebugLog, EnableDebugLog, false)                                                                \
    X(PingMode, pingMode, PingMode, PingMode::Real)                                                               \
    X(ThemeMode, themeMode, ThemeMode, ThemeMode::system)                                                         \
    X(bool, startOnBoot, StartOnBoot, false)                                                                      \
    X(bool, autoUpdate, AutoUpdate, true)                                                                         \
    X(qint64, updateInterval, UpdateInterval, 300)                                                                \
    X(bool, shareLog, ShareLog, true)                                                                             \
    X(double, windowWidth, WindowWidth, 800.0)                                                                    \
    X(double, windowHeight, WindowHeight, 600.0)                                                                  \
    X(bool, smScreenShowActive, SmScreenShowActive, true)                                                         \
    X(bool, smScreenShowSpeed, SmScreenShowSpeed, true)                                                           \
    X(bool, smScreenShowLatency, SmScreenShowLatency, false)                                                      \
    X(bool, smScreenShowOk, SmScreenShowOk, true)                                                                 \
    X(bool, smScreenShowProtocol, SmScreenShowProtocol, false)                                                    \
    X(bool, advanceRouteMode, AdvanceRouteMode, false)                                                            \
    X(bool, showHandler, ShowHandler, false)                                                                      \
    X(bool, showApp, ShowApp, false)                                                                              \
    X(bool, enableLog, EnableLog, false)

// Keys without a default: the getter gives none while the key is absent.
#define KALIRO_OPTIONAL_PREFERENCES(X)                         \
    X(qint64, lastUpdateCheckTime, LastUpdateCheckTime)        \
    X(QString, skipVersion, SkipVersion)                       \
    X(double, windowX, WindowX)                                \
    X(double, windowY, WindowY)                                \
    X(Col, sortCol, SortCol)                                   \
    X(qint64, sortOrder, SortOrder)

// Keys without a default whose setter also takes none, which removes the key.
#define KALIRO_REMOVABLE_PREFERENCES(X)                        \
    X(DefaultRouteMode, stdRoutingMode, StdRoutingMode)        \
    X(QString, customRoutingMode, CustomRoutingMode)           \
    X(Language, language, Language)                            \
    X(QString, downloadedInstallerPath, DownloadedInstallerPath) \
    X(QString, downloadedInstallerDigest, DownloadedInstallerDigest) \
    X(QString, nodeGroup, NodeGroup)

// The selected routing mode: a built-in mode, or the name of a custom mode.
using RoutingMode = std::variant<DefaultRouteMode, QString>;

struct NodeListSort {
    Col column;
    qint64 order;
    bool operator==(const NodeListSort&) const = default;
};

// The application's typed settings. One getter per key, named as the key, giving the
// table's default while the key is absent (or holds a value of the wrong type); one
// setter per key, which changes the value in memory at once and leaves the write to
// the file in the background. Getters never touch the disk. UI thread only.
class PreferenceStore {
public:
    explicit PreferenceStore(std::shared_ptr<PreferencesFile> file);

#define KALIRO_DECLARE_WITH_DEFAULT(Type, key, Key, fallback)                    \
    Type key() const { return read<Type>(QStringLiteral(#key)).value_or(fallback); } \
    void set##Key(const Type& value) { write<Type>(QStringLiteral(#key), value); }
#define KALIRO_DECLARE_OPTIONAL(Type, key, Key)                                  \
    std::optional<Type> key() const { return read<Type>(QStringLiteral(#key)); } \
    void set##Key(const Type& value) { write<Type>(QStringLiteral(#key), value); }
#define KALIRO_DECLARE_REMOVABLE(Type, key, Key)                                 \
    std::optional<Type> key() const { return read<Type>(QStringLiteral(#key)); } \
    void set##Key(const std::optional<Type>& value) { writeOrRemove<Type>(QStringLiteral(#key), value); }

    KALIRO_PREFERENCES_WITH_DEFAULT(KALIRO_DECLARE_WITH_DEFAULT)
    KALIRO_OPTIONAL_PREFERENCES(KALIRO_DECLARE_OPTIONAL)
    KALIRO_REMOVABLE_PREFERENCES(KALIRO_DECLARE_REMOVABLE)

#undef KALIRO_DECLARE_WITH_DEFAULT
#undef KALIRO_DECLARE_OPTIONAL
#undef KALIRO_DECLARE_REMOVABLE

    // customRoutingMode when present, else stdRoutingMode, else black.
    RoutingMode routingMode() const;
    // Stores one of the two keys and removes the other, so at most one is present.
    void setRoutingMode(const RoutingMode& mode);

    // Both sortCol and sortOrder, or none when either is absent.
    std::optional<NodeListSort> nodeListSort() const;
    void setNodeListSort(const std::optional<NodeListSort>& sort);

    // Node ids, stored as decimal strings in the given order.
    QList<qint64> proxySelectorManualLandHandlers() const;
    void setProxySelectorManualLandHandlers(const QList<qint64>& ids);

    // A local date-time from the stored milliseconds since the epoch.
    std::optional<QDateTime> lastGeoUpdate() const;
    void setLastGeoUpdate(const QDateTime& time);

private:
    template <typename T>
    std::optional<T> read(const QString& key) const
    {
        return PreferenceCodec<T>::decode(m_file->value(key));
    }
    template <typename T>
    void write(const QString& key, const T& value)
    {
        m_file->setValue(key, PreferenceCodec<T>::encode(value));
    }
    template <typename T>
    void writeOrRemove(const QString& key, const std::optional<T>& value)
    {
        if (value)
            write(key, *value);
        else
            m_file->remove(key);
    }

    std::shared_ptr<PreferencesFile> m_file;
};

// Where the preferences live: "preferences.json" in the platform's configuration
// directory for this program (the support directory is not known yet when they load).
QString preferencesFilePath();

// Loads the preferences of preferencesFilePath() as it is at the call and sets the
// global store, handing it to its owner as well (the start-up's instances). Fails with
// the load's error, and when a store is set (there is one at a time).
QFuture<std::shared_ptr<PreferenceStore>> initPreferences();

// The global store; null until initPreferences has finished and after clearPreferenceStore.
PreferenceStore* preferenceStore();
// The owner of the store lets the global go (the end of a start-up's instances); the
// store lives on as long as its owner keeps it.
void clearPreferenceStore();

}  // namespace kaliro
