// The kaliro scheme for the desktop: a desktop entry that handles x-scheme-handler/kaliro
// and the user's mimeapps.list naming it the default handler.
#include "app/frame/deep_link/url_scheme_registration.h"

#include "app/frame/deep_link/mime_apps_list.h"
#include "app/frame/platform/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace kaliro::frame {

namespace {

const QString kDesktopId = QStringLiteral("kaliro-url-handler.desktop");
const QString kMimeType = QStringLiteral("x-scheme-handler/kaliro");

QString userDirectory(QStandardPaths::StandardLocation location)
{
    const QString directory = QStandardPaths::writableLocation(location);
    if (directory.isEmpty())
        throw std::runtime_error("no user directory for the URL scheme's files");
    return directory;
}

QString readWhole(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    // A file that cannot be read is never replaced: its entries would be lost.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return QString::fromUtf8(file.readAll());
}

void writeWhole(const QString& path, const QString& text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error(QStringLiteral("cannot create the directory of %1").arg(path).toStdString());
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

}  // namespace

void writeUrlSchemeRegistration(const std::string& executablePath)
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Kaliro");
    entry.exec = {QString::fromStdString(executablePath)};
    entry.fieldCode = QStringLiteral("%u");
    // Only a handler: it stays out of the desktop's application menus.
    entry.extraKeys = {{QStringLiteral("MimeType"), kMimeType + u';'}, {QStringLiteral("NoDisplay"), QStringLiteral("true")}};
    writeDesktopEntry(QDir(userDirectory(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("applications/") + kDesktopId), entry);

    const QString mimeApps = QDir(userDirectory(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("mimeapps.list"));
    writeWhole(mimeApps, withDefaultApplication(readWhole(mimeApps), kMimeType, kDesktopId));
}

}  // namespace kaliro::frame
