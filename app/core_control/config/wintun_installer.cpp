/*
 * Gets a missing driver library onto disk: it downloads a zip archive into the cache directory,
 * checks its hash and writes one DLL from it below the support directory. ensureWintun() answers
 * at once when no download is needed and otherwise starts one shared run through m_download, whose
 * callback hands the archive to install(). install() and its helpers report trouble by throwing;
 * the callback turns that into a failed future and deletes the archive, so a later call downloads
 * afresh.
 */
#include "app/core_control/config/wintun_installer.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/whole_file.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kaliro::core_control {
namespace {

// The same relative path names the entry in the zip and the file below the support directory, so
// libraryPath() must keep spelling the same place: amd64 gives wintun/bin/amd64/wintun.dll in
// both.
QString entryOf(const QString& architecture)
{
    return QStringLiteral("wintun/bin/%1/wintun.dll").arg(architecture);
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read the WinTUN archive: " + file.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

}  // namespace

WintunInstaller::WintunInstaller(ConfigEnvironment& environment, WintunSource source, QObject* parent)
    : QObject(parent), m_environment(environment), m_source(std::move(source)), m_download(this)
{
}

QString WintunInstaller::wintunDirectory() const
{
    return QDir(m_environment.supportDirectory()).filePath(QStringLiteral("wintun/bin"));
}

QString WintunInstaller::libraryPath() const
{
    return QDir(wintunDirectory()).filePath(m_environment.cpuArchitecture() + QStringLiteral("/wintun.dll"));
}

QFuture<void> WintunInstaller::ensureWintun()
{
    if (m_source.kernelProvidesTun)
        return QtFuture::makeReadyFuture();
    // A run under way is joined before the disk is looked at: the caller gets that run's outcome,
    // failure included, and no second run clears the folder underneath it.
    if (const auto underWay = m_download.join())
        return *underWay;
    appLogger().debug(QStringLiteral("CPU Architecture: ") + m_environment.cpuArchitecture());
    if (QFileInfo::exists(libraryPath()))
        return QtFuture::makeReadyFuture();

    return m_download.run([this] {
        // Clears the whole wintun folder, libraries of other architectures included, before a new
        // one is written.
        QDir(QDir(m_environment.supportDirectory()).filePath(QStringLiteral("wintun"))).removeRecursively();
        const QString archive = QDir(m_environment.cacheDirectory()).filePath(QStringLiteral("wintun-zip"));
        // What fails here fails the returned future, and with it the run.
        Completer<void> installed;
        whenFinished(m_environment.download(m_source.serverAddress + QStringLiteral("/builds/wintun-0.14.1.zip"), archive), this,
                     [this, archive, installed](Outcome<void> downloaded) {
                         try {
                             // A failed download is rethrown here so that it takes the same
                             // cleanup path as a failed hash check or extraction.
                             if (!downloaded.ok())
                                 std::rethrow_exception(downloaded.error);
                             install(archive);
                             installed.succeed();
                         } catch (...) {
                             QFile::remove(archive);
                             installed.fail(std::current_exception());
                         }
                     });
        return installed.future();
    });
}

void WintunInstaller::install(const QString& archive)
{
    // toHex() gives lowercase digits, so an expected value in uppercase has to be lowered or it
    // would not match.
    if (sha256Of(archive) != m_source.sha256Hex.toLower())
        throw std::runtime_error("the WinTUN archive does not match its published SHA-256");
    extractLibrary(archive, m_environment.supportDirectory(), m_environment.cpuArchitecture());
    QFile::remove(archive);
    appLogger().debug(QStringLiteral("Wintun DLL downloaded and extracted to ") + libraryPath());
}

void WintunInstaller::extractLibrary(const QString& archive, const QString& directory, const QString& architecture)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        throw std::runtime_error("the WinTUN archive cannot be opened");
    const QString wanted = entryOf(architecture);
    // Every name is checked before anything is written: an archive that names a
    // place outside the target directory is not the published one and is refused
    // whole, even though only the library would be unpacked.
    std::optional<QString> libraryEntry;
    for (const QString& name : zip.getFileNameList()) {
        // cleanPath() resolves inner dots first: a/../../x becomes ../x and is refused, while
        // a/../x becomes x and passes. Backslashes are looked for in the raw name.
        const QString clean = QDir::cleanPath(name);
        if (QDir::isAbsolutePath(clean) || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) ||
            name.contains(QLatin1Char('\\')))
            throw std::runtime_error(("the WinTUN archive holds an entry outside its folder: " + name).toStdString());
        // The first match wins when a name occurs twice. The raw spelling is kept because
        // setCurrentFile() looks for the name as the zip stores it.
        if (clean == wanted && !libraryEntry)
            libraryEntry = name;
    }
    if (zip.getZipError() != UNZ_OK)
        throw std::runtime_error("the WinTUN archive is damaged");
    if (!libraryEntry)
        throw std::runtime_error(("the WinTUN archive has no " + wanted).toStdString());

    if (!zip.setCurrentFile(*libraryEntry))
        throw std::runtime_error("the WinTUN archive cannot be read");
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        throw std::runtime_error("the WinTUN archive cannot be read");
    const QByteArray bytes = entry.readAll();
    entry.close();
    // Asked after close(), which is where a checksum mismatch of the unpacked bytes shows up; the
    // target is written only once this has passed.
    if (entry.getZipError() != UNZ_OK)
        throw std::runtime_error("the WinTUN archive is damaged");
    const QString target = QDir(directory).filePath(wanted);
    writeWholeFile(target, bytes);
}

}  // namespace kaliro::core_control
