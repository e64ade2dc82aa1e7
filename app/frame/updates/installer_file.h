#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro::frame {

// The installer's asset name in every release.
inline constexpr char kInstallerAssetName[] = "KaliroInstaller.exe";

// "KaliroInstaller_" + version + ".exe": a downloaded installer is named after the
// version it installs.
QString installerFileName(const QString& version);

// The version in an installer's file name; none when the file name is not
// "KaliroInstaller_" + a comparable version + ".exe".
std::optional<QString> installerVersion(const QString& path);

// Whether `path` is a file this program downloaded: an installer's file name
// directly inside `cacheDirectory`. Only such a file is started or deleted.
bool isOwnInstaller(const QString& path, const QString& cacheDirectory);

// The SHA-256 of a file, read off the UI thread; fails with Error when it cannot be read.
QFuture<QByteArray> sha256OfFile(const QString& path);

}  // namespace kaliro::frame
