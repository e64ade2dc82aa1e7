#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace kaliro {

// Replaces the file at `path` with `bytes`, creating its directory: through a
// temporary file beside it that is renamed over it only once every byte reached it,
// so that a failure (a full disk above all) leaves the file as it was. `permissions`,
// when given, are the new file's. Throws std::runtime_error naming the file and the
// system's reason.
void writeWholeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {});

}  // namespace kaliro
