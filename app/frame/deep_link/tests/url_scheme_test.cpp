#include "app/frame/deep_link/mime_apps_list.h"
#include "app/frame/deep_link/url_scheme_registration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kaliro::frame {
namespace {

const QString kEntry = QStringLiteral("x-scheme-handler/kaliro=kaliro-url-handler.desktop");

TEST(MimeAppsList, MakesKaliroTheDefaultAndKeepsEveryOtherLine)
{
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
        EXPECT_EQ(withDefaultApplication(after, QStringLiteral("x-scheme-handler/kaliro"), QStringLiteral("kaliro-url-handler.desktop")), after)
            << c.what << ": written again, unchanged";
    }
}

// The user's directories point into a temporary home for the test's duration.
class XdgHome {
public:
    XdgHome()
    {
        EXPECT_TRUE(m_home.isValid());
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            m_saved.append({variable, qgetenv(variable)});
            qputenv(variable, QFile::encodeName(m_home.filePath(QString::fromLatin1(variable))));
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
        return QDir(m_home.filePath(QString::fromLatin1(variable))).filePath(file);
    }

private:
    QTemporaryDir m_home;
    QList<QPair<const char*, QByteArray>> m_saved;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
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

    EXPECT_EQ(readFile(home.path("XDG_DATA_HOME", QStringLiteral("applications/kaliro-url-handler.desktop"))),
              QByteArray("[Desktop Entry]\nType=Application\nName=Kaliro\n"
                         "Exec=\"/opt/Kaliro Beta/bin/ka\\\\\"li\\\\$ro\" %u\n"
                         "MimeType=x-scheme-handler/kaliro;\nNoDisplay=true\n"));
    EXPECT_EQ(readFile(mimeApps), QByteArray("[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"
                                             "x-scheme-handler/kaliro=kaliro-url-handler.desktop\n"));
}

}  // namespace
}  // namespace kaliro::frame
