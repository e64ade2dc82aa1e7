#pragma once

#include "app/base/localization.h"
#include "app/base/preference_enums.h"
#include "app/base/preference_store.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QPixmap;
class QTemporaryDir;

namespace kaliro {

// The entry of an offscreen screenshot tool: the offscreen platform, the application
// object, the one argument (the output directory, made when missing), then `run`.
// Exit code 2 for a wrong command line, else what `run` returns.
int runScreenshotTool(int argc, char** argv, const char* name, const std::function<int(const QString& outDir)>& run);

// Lets layouts, animations and posted work settle for `milliseconds` before a grab.
void settleBeforeGrab(int milliseconds = 200);

// Runs posted work until `done` holds, for ten seconds at most; whether it holds.
bool waitUntil(const std::function<bool()>& done);

// Writes the picture and prints its path, or that it could not be written; whether it was.
bool savePicture(const QPixmap& picture, const QString& path);

// Preferences of the tool's own, in `dir`, starting from the defaults.
PreferenceStore scratchPreferences(const QTemporaryDir& dir);

// One way a picture is drawn: language and theme (already applied) and window width.
struct ScreenLook {
    Language language;
    ThemeMode theme;
    int width;

    // The look in a file name: "en-light-480".
    QString name() const;
};

// A theme in a file name: "light" or "dark".
QString themeName(ThemeMode theme);

// Calls `shoot` for every look, English before Chinese, then by theme, then by width,
// each with its language and theme applied first.
void forEachLook(std::initializer_list<ThemeMode> themes, std::initializer_list<int> widths,
                 const std::function<void(const ScreenLook&)>& shoot);

}  // namespace kaliro
