// Start-on-boot as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<package>.desktop.
#include "app/frame/platform/start_on_boot.h"

#include "app/frame/platform/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <optional>
#include <stdexcept>

namespace kaliro::frame {
namespace {

// Start-on-boot is on exactly when the entry file exists; setUp fixes its path, and the other
// operations create, remove or look for that file.
class XdgAutostart final : public StartOnBoot {
public:
    void setUp(const StartOnBootApp& app) override
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (config.isEmpty())
            throw std::runtime_error("no configuration directory for autostart entries");
        const QString package = QString::fromStdString(app.packageName);
        // The package name becomes a file name: nothing that leaves the directory.
        if (package.isEmpty() || package.contains(u'/') || package == QStringLiteral(".") || package == QStringLiteral(".."))
            throw std::runtime_error("the package name cannot name an autostart entry");
        // Stored only after both checks, so a refused first setUp leaves m_app empty.
        m_app = app;
        // The package name "kaliro" gives autostart/kaliro.desktop under the configuration
        // directory.
        m_path = QDir(config).filePath(QStringLiteral("autostart/") + package + QStringLiteral(".desktop"));
    }

    // Only the file's presence counts; its content is not read.
    bool isEnabled() override { return QFile::exists(entryPath()); }

    void enable() override
    {
        DesktopEntry entry;
        entry.name = QString::fromStdString(m_app->appName);
        // Passed unquoted, because desktopEntryText does the quoting; quotes added here would
        // become part of the path.
        entry.exec = {QString::fromStdString(m_app->appPath)};
        entry.extraKeys = {{QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")}};
        writeDesktopEntry(entryPath(), entry);
    }

    void disable() override
    {
        QFile file(entryPath());
        // An entry that is already gone counts as disabled, so calling this twice is no error.
        if (file.exists() && !file.remove())
            throw std::runtime_error(QStringLiteral("cannot remove %1: %2").arg(m_path, file.errorString()).toStdString());
    }

private:
    const QString& entryPath() const
    {
        // An empty m_app means that setUp has not succeeded, and m_path would then be empty too.
        if (!m_app)
            throw std::logic_error("start on boot is not set up");
        return m_path;
    }

    std::optional<StartOnBootApp> m_app;
    QString m_path;
};

}  // namespace

std::unique_ptr<StartOnBoot> createPlatformStartOnBoot() { return std::make_unique<XdgAutostart>(); }

}  // namespace kaliro::frame
