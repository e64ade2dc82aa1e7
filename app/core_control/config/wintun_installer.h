#pragma once

#include "app/core_control/config/config_environment.h"
#include "app/base/single_flight.h"
#include "app/core_control/config/wintun_provider.h"

#include <QByteArray>
#include <QObject>

namespace kaliro::core_control {

struct WintunSource {
    // The WinTUN project's download server; the archive is its /builds/wintun-0.14.1.zip.
    QString serverAddress = QStringLiteral("https://www.wintun.net");
    // The published SHA-256 of wintun-0.14.1.zip: the archive is checked before it is
    // unpacked, so that a tampered download never becomes a driver library.
    QByteArray sha256Hex = "07c256185d6ee3652e09fa55c0b673e2624b565e02c4b9091c79ca7d2f24ef51";
    // Linux has TUN in its kernel; only Windows needs the driver library.
#ifdef Q_OS_WIN
    bool kernelProvidesTun = false;
#else
    bool kernelProvidesTun = true;
#endif
};

// Puts wintun/bin/<architecture>/wintun.dll under the support directory, downloading
// the release archive when the library is missing. Concurrent calls share one run.
class WintunInstaller : public QObject, public WintunProvider {
    Q_OBJECT
public:
    explicit WintunInstaller(ConfigEnvironment& environment, WintunSource source = {}, QObject* parent = nullptr);

    QString wintunDirectory() const override;
    QFuture<void> ensureWintun() override;

    // Unpacks only wintun/bin/<architecture>/wintun.dll of the archive into
    // `directory`. Fails when an entry would lie outside the archive's folder or the
    // library is not in it. Blocking.
    static void extractLibrary(const QString& archive, const QString& directory, const QString& architecture);

private:
    QString libraryPath() const;
    void install(const QString& archive);

    ConfigEnvironment& m_environment;
    WintunSource m_source;
    SingleFlight m_download;
};

}  // namespace kaliro::core_control
