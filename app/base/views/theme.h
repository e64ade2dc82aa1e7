#pragma once

#include "app/base/localization.h"
#include "app/base/preference_enums.h"
#include "app/base/views/color_scheme.h"

#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

namespace kaliro {

// One of the application's two looks: the colour scheme from its seed, the font,
// and the palette and style sheet every view is drawn with. Views take colours from
// here and never write their own.
struct Theme {
    ColorScheme colors;
    QFont font;
    QPalette palette() const;
    QString styleSheet() const;
};

// The blue seeds: RGB 32, 142, 253 for light, 33, 150, 243 for dark. With the user's
// explicit choice of Chinese the text is set in Noto Sans SC; otherwise in the
// default font.
Theme buildLightTheme(std::optional<Language> chosenLanguage);
Theme buildDarkTheme(std::optional<Language> chosenLanguage);

// Whether a desktop palette is a dark one (Qt 6.4 has no colour-scheme query).
bool paletteIsDark(const QPalette& palette);
// The theme of a theme mode; `system` follows the desktop's palette as it was
// before the application first set its own.
Theme themeFor(ThemeMode mode, std::optional<Language> chosenLanguage);

// Sets the theme for the whole application (Fusion style, palette, style sheet,
// font). With `window`, the change cross-fades over 200 ms from a picture of the
// window as it was.
void applyTheme(const Theme& theme, QWidget* window = nullptr);

}  // namespace kaliro
