/*
 * Gives picture-making programs their shared steps: an offscreen application, waits that keep
 * events running, saving with a printed result, and a walk over languages, themes and widths. The
 * waits process events and so belong inside `run`, where the application object exists.
 * forEachLook sets the current localization and theme, and does not put the earlier ones back.
 */
#include "app/base/views/screenshot_tool.h"

#include "app/base/preferences_file.h"
#include "app/base/views/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace kaliro {

int runScreenshotTool(int argc, char** argv, const char* name, const std::function<int(const QString& outDir)>& run)
{
    // The platform is chosen when QApplication is constructed, so the variable must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication removes the options it knows from argc and argv, so the count is checked after
    // it.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", name);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    return run(outDir);
}

void settleBeforeGrab(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool waitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last round still counts; `done` is called
    // repeatedly and must bear that.
    return done();
}

bool savePicture(const QPixmap& picture, const QString& path)
{
    const bool ok = picture.save(path);
    QTextStream(stdout) << (ok ? path : QStringLiteral("could not write ") + path) << Qt::endl;
    return ok;
}

PreferenceStore scratchPreferences(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    return PreferenceStore(std::make_shared<PreferencesFile>(path, PreferencesFile::readValues(path)));
}

QString themeName(ThemeMode theme) { return theme == ThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark"); }

QString ScreenLook::name() const
{
    return QStringLiteral("%1-%2-%3").arg(AppLocalizations{language}.localeName(), themeName(theme)).arg(width);
}

void forEachLook(std::initializer_list<ThemeMode> themes, std::initializer_list<int> widths,
                 const std::function<void(const ScreenLook&)>& shoot)
{
    // Two themes and three widths give 2 * 2 * 3 = 12 calls of `shoot`.
    for (const Language language : {Language::english, Language::chinese})
        for (const ThemeMode theme : themes)
            for (const int width : widths) {
                setCurrentLocalizations(AppLocalizations{language});
                applyTheme(themeFor(theme, language));
                shoot(ScreenLook{language, theme, width});
            }
}

}  // namespace kaliro
