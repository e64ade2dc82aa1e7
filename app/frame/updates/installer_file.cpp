/*
 * Ties a downloaded installer to its version through its file name and decides whether a path is
 * one of those downloads. installerVersion undoes installerFileName for comparable versions, and
 * isOwnInstaller builds on it; sha256OfFile looks at the content instead.
 */
#include "app/frame/updates/installer_file.h"

#include "app/base/error.h"
#include "app/frame/updates/version_compare.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kaliro::frame {
namespace {

const QLatin1String kPrefix("KaliroInstaller_");
const QLatin1String kSuffix(".exe");

}  // namespace

QString installerFileName(const QString& version)
{
    return kPrefix + version + kSuffix;
}

std::optional<QString> installerVersion(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix))
        return std::nullopt;
    // KaliroInstaller_1.5.0.exe has 25 characters; less 16 and 4 that leaves 5, taken from
    // position 16: 1.5.0.
    const QString version = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!isComparableVersion(version))
        return std::nullopt;
    return version;
}

bool isOwnInstaller(const QString& path, const QString& cacheDirectory)
{
    const QFileInfo file(path);
    // Both directories are cleaned before they are compared as text, so ".." segments are resolved
    // first; a subdirectory of the cache does not match.
    return file.isAbsolute() && installerVersion(path)
        && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QDir(cacheDirectory).absolutePath());
}

QFuture<QByteArray> sha256OfFile(const QString& path)
{
    return QtConcurrent::run([path] {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return hash.result();
    });
}

}  // namespace kaliro::frame
