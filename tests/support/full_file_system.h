#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kaliro::testenv {

// A file system of a few pages of its own (a tmpfs mounted for the test, which needs
// root; the test command runs as root), filled to its last byte by fill() once a test
// has put its originals on it. Every later write into it fails as on a full disk.
class FullFileSystem {
public:
    FullFileSystem()
    {
        if (!m_mountPoint.isValid()) {
            m_skipReason = QStringLiteral("no temporary directory for the mount point");
            return;
        }
        const QByteArray where = QFile::encodeName(m_mountPoint.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
            m_skipReason = QStringLiteral("a full file system needs a tmpfs of its own, and mounting one failed (%1): "
                                          "run as root")
                               .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    // Why a test that needs it is skipped.
    std::string skipReason() const { return m_skipReason.toStdString(); }
    QString filePath(const QString& name) const { return QDir(m_mountPoint.path()).filePath(name); }

    // Takes every free byte: a filler file grows in pages, then in single bytes.
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }

    // The whole content of a file; empty when it cannot be read.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool writeOriginal(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_skipReason;
};

}  // namespace kaliro::testenv
