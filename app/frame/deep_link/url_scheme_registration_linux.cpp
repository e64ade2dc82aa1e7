// The kaliro scheme for the desktop: a desktop entry that handles x-scheme-handler/kaliro
// and the user's mimeapps.list naming it the default handler.
#include "app/frame/deep_link/url_scheme_registration.h"

#include "app/base/whole_file.h"
#include "app/frame/deep_link/mime_apps_list.h"
#include "app/frame/platform/desktop_entry.h"

#include <QDir>
#include <QFile>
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
    // The user's own file, naming every default application of the desktop: written
    // only when it does not name this one already.
    const QString current = readWhole(mimeApps);
    const QString wanted = withDefaultApplication(current, kMimeType, kDesktopId);
    if (wanted != current)
        writeWholeFile(mimeApps, wanted.toUtf8());
}

}  // namespace kaliro::frame
