/*
 * Tests the Linux registration of the kaliro scheme at two levels: the text edit of mimeapps.list,
 * and the function that writes the desktop entry and then that list. The edit is checked against a
 * table of contents before and after. The writing tests first point XDG_DATA_HOME and
 * XDG_CONFIG_HOME at scratch directories through XdgHome, because the code under test finds its
 * files through these variables. They then compare the files' bytes, and the last test also an
 * inode, to prove that a file was left alone.
 */
#include "app/frame/deep_link/mime_apps_list.h"
#include "app/frame/deep_link/url_scheme_registration.h"
#include "tests/support/full_file_system.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kaliro::frame {
namespace {

const QString kEntry = QStringLiteral("x-scheme-handler/kaliro=kaliro-url-handler.desktop");

TEST(MimeAppsList, MakesKaliroTheDefaultAndKeepsEveryOtherLine)
{
    // The handler to be replaced has blanks around its equals sign and its text lacks a final
    // newline. The expected result has neither: the key is matched without its blanks and the last
    // line is ended.
    const struct {
        const char* what;
        QString before;
        QString after;
    } cases[] = {
        {"no file yet", {}, QStringLiteral("[Default Applications]\n") + kEntry + u'\n'},
        {"other defaults kept, ours added after them",
         QStringLiteral("[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\nx-scheme-handler/http=firefox.desktop\n\n"
                        "[Removed Associations]\nimage/png=gimp.desktop;\n"),
         QStringLiteral("[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\nx-scheme-handler/http=firefox.desktop\n")
             + kEntry + QStringLiteral("\n\n[Removed Associations]\nimage/png=gimp.desktop;\n")},
        {"an earlier handler replaced in place",
         QStringLiteral("[Default Applications]\nx-scheme-handler/kaliro = other.desktop\ntext/html=firefox.desktop"),
         QStringLiteral("[Default Applications]\n") + kEntry + QStringLiteral("\ntext/html=firefox.desktop\n")},
        {"no section of defaults yet", QStringLiteral("# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n"),
         QStringLiteral("# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n") + kEntry + u'\n'},
    };
    for (const auto& c : cases) {
        const QString after = withDefaultApplication(c.before, QStringLiteral("x-scheme-handler/kaliro"), QStringLiteral("kaliro-url-handler.desktop"));
        EXPECT_EQ(after, c.after) << c.what;
        // Feeding the result back must change nothing: writeUrlSchemeRegistration writes the list
        // only when the edited text differs from the current one, so an unstable edit would
        // rewrite the user's file at each start.
        EXPECT_EQ(withDefaultApplication(after, QStringLiteral("x-scheme-handler/kaliro"), QStringLiteral("kaliro-url-handler.desktop")), after)
            << c.what << ": written again, unchanged";
    }
}

// The user's directories point into a temporary home for the test's duration, or each
// where a test puts it.
class XdgHome {
public:
    // An empty argument means a directory named after the variable inside m_home. The directories
    // are not created here, so a test that writes a file itself makes the path first.
    explicit XdgHome(const QString& dataHome = {}, const QString& configHome = {})
    {
        EXPECT_TRUE(m_home.isValid());
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const QString given = QByteArray(variable) == "XDG_DATA_HOME" ? dataHome : configHome;
            m_directories.insert(QString::fromLatin1(variable), given.isEmpty() ? m_home.filePath(QString::fromLatin1(variable)) : given);
            // Saved before the overwrite; qgetenv gives a null array for an unset variable, which
            // the destructor tells apart from one set to empty.
            m_saved.append({variable, qgetenv(variable)});
            qputenv(variable, QFile::encodeName(m_directories.value(QString::fromLatin1(variable))));
        }
    }
    ~XdgHome()
    {
        for (const auto& [variable, value] : m_saved) {
            if (value.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, value);
        }
    }
    QString path(const char* variable, const QString& file) const
    {
        return QDir(m_directories.value(QString::fromLatin1(variable))).filePath(file);
    }

private:
    // Removes its directory when destroyed, which comes after the destructor's body has put the
    // variables back.
    QTemporaryDir m_home;
    QMap<QString, QString> m_directories;
    QList<QPair<const char*, QByteArray>> m_saved;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A marker instead of an empty array, so that a failed open cannot pass for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(UrlSchemeRegistration, WritesTheHandlerEntryAndMakesItTheDefault)
{
    const XdgHome home;
    const QString mimeApps = home.path("XDG_CONFIG_HOME", QStringLiteral("mimeapps.list"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mimeApps).absolutePath()));
    QFile existing(mimeApps);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("[Default Applications]\nx-scheme-handler/http=firefox.desktop\n");
    existing.close();

    // A path with a blank, a quote and a dollar sign: quoted and escaped for Exec.
    writeUrlSchemeRegistration("/opt/Kaliro Beta/bin/ka\"li$ro");

    // The file holds two backslashes before the quote and before the dollar sign: quoting the
    // argument adds one, and the desktop entry's string escaping doubles it. The field code %u
    // stays outside the quotes.
    EXPECT_EQ(readFile(home.path("XDG_DATA_HOME", QStringLiteral("applications/kaliro-url-handler.desktop"))),
              QByteArray("[Desktop Entry]\nType=Application\nName=Kaliro\n"
                         "Exec=\"/opt/Kaliro Beta/bin/ka\\\\\"li\\\\$ro\" %u\n"
                         "MimeType=x-scheme-handler/kaliro;\nNoDisplay=true\n"));
    EXPECT_EQ(readFile(mimeApps), QByteArray("[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"
                                             "x-scheme-handler/kaliro=kaliro-url-handler.desktop\n"));
}

// Gives 0 when stat fails. A file replaced by renaming another over it gets a new inode even with
// the same bytes, which a comparison of contents would miss.
ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Each of the registration's two files on a full disk: the one that must change keeps
// its original and the failure is reported; the user's mimeapps.list that names the
// handler already is not written at all.
TEST(UrlSchemeRegistration, OnAFullDiskEveryFileKeepsItsOriginal)
{
    const QByteArray others = "[Default Applications]\nx-scheme-handler/http=firefox.desktop\n";
    const QByteArray registered = others + "x-scheme-handler/kaliro=kaliro-url-handler.desktop\n";
    // Its Exec line names another program than the one registered below, so the desktop entry has
    // to be rewritten in each case.
    const QByteArray oldEntry = "[Desktop Entry]\nType=Application\nName=Kaliro\nExec=/old/kaliro %u\n";
    const struct {
        const char* what;
        bool fullDataHome;
        QByteArray mimeApps;
        bool fails;
    } cases[] = {
        {"mimeapps.list without the handler", false, others, true},
        {"mimeapps.list naming the handler already", false, registered, false},
        {"the desktop entry", true, registered, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::FullFileSystem disk;
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason();
        QTemporaryDir roomy;
        const QString full = disk.filePath(QStringLiteral("home"));
        // One of the two directories is on the disk to be filled, the other on roomy. In the first
        // case the desktop entry can be written and mimeapps.list fails; in the third the entry,
        // which comes first, fails and the list is never reached.
        const XdgHome home(c.fullDataHome ? full : roomy.path(), c.fullDataHome ? roomy.path() : full);
        const QString mimeApps = home.path("XDG_CONFIG_HOME", QStringLiteral("mimeapps.list"));
        const QString entry = home.path("XDG_DATA_HOME", QStringLiteral("applications/kaliro-url-handler.desktop"));
        ASSERT_TRUE(testenv::FullFileSystem::writeOriginal(mimeApps, c.mimeApps));
        ASSERT_TRUE(testenv::FullFileSystem::writeOriginal(entry, oldEntry));
        const ino_t mimeAppsInode = inodeOf(mimeApps);
        disk.fill();

        bool failed = false;
        try {
            writeUrlSchemeRegistration("/opt/kaliro/kaliro");
        } catch (const std::runtime_error& error) {
            failed = true;
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("cannot write ") + (c.fullDataHome ? entry : mimeApps)))
                << error.what();
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(readFile(mimeApps), c.mimeApps);
        EXPECT_EQ(inodeOf(mimeApps), mimeAppsInode);
        // In the other cases the entry lies on the roomy side and is replaced by the new one.
        if (c.fullDataHome) {
            EXPECT_EQ(readFile(entry), oldEntry);
        }
    }
}

}  // namespace
}  // namespace kaliro::frame
