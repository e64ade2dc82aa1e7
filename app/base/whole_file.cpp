#include "app/base/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace kaliro {

void writeWholeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        throw std::runtime_error(QStringLiteral("cannot create the directory %1").arg(directory).toStdString());
    QSaveFile file(path);
    const auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    };
    // Unbuffered: a write that does not reach the file fails here. Through a buffer
    // the failure would come at the flush inside commit(), which Qt 6.4 ignores and
    // then renames the short file over the original.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    if (permissions.toInt() != 0 && !file.setPermissions(permissions))
        fail();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            fail();
        written += n;
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        fail();
}

}  // namespace kaliro
