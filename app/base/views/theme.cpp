/*
 * Turns a theme mode and a chosen language into colours and a font, and applies them to the whole
 * application while one window fades over from its old look. The light and dark builders differ in
 * their seed colour and dark flag and share buildTheme(); the palette and style sheet are derived
 * from the colours on each call. The system mode depends on the desktop's palette, which
 * desktopPalette() keeps from its first call, so that call has to come before applyTheme()
 * replaces the palette.
 */
#include "app/base/views/theme.h"

#include "app/base/views/enter_activates_buttons.h"
#include "app/base/views/keyboard_focus_ring.h"
#include "app/base/views/theme_style_sheet.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QStyleFactory>

namespace kaliro {
namespace {

const QColor kLightSeed = QColor::fromRgb(32, 142, 253);
const QColor kDarkSeed = QColor::fromRgb(33, 150, 243);

// Any other language, or none chosen, keeps the families of the application's font; the size is 10
// points in every case.
QFont themeFont(std::optional<Language> chosenLanguage)
{
    QFont font = QApplication::font();
    if (chosenLanguage == Language::chinese) {
        // Debian ships the family as "Noto Sans CJK SC" (regular and bold, which stand
        // in for the nearer of the other weights).
        QFont::insertSubstitution(QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC"));
        // Asks for the family by its usual name; the substitution above steps in where only the
        // other name is installed.
        font.setFamilies({QStringLiteral("Noto Sans SC")});
    }
    font.setPointSizeF(10);
    return font;
}

Theme buildTheme(const QColor& seed, bool dark, std::optional<Language> chosenLanguage)
{
    return Theme{colorSchemeFromSeed(seed, dark), themeFont(chosenLanguage)};
}

// The desktop's own palette, taken before the application replaces it.
const QPalette& desktopPalette()
{
    // A static is initialised on the first call only, so later changes to the application's
    // palette do not reach it.
    static const QPalette palette = QApplication::palette();
    return palette;
}

}  // namespace

QPalette Theme::palette() const
{
    const ColorScheme& c = colors;
    QPalette p;
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.surfaceContainerLow);
    p.setColor(QPalette::AlternateBase, c.surfaceContainer);
    p.setColor(QPalette::Text, c.onSurface);
    // Fainter than any value, so that a hint such as a port's "443" is not read as one.
    QColor placeholder = c.onSurfaceVariant;
    placeholder.setAlphaF(0.55f);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Button, c.surfaceContainerHigh);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.inverseOnSurface);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Mid, c.outlineVariant);
    p.setColor(QPalette::Dark, c.outline);
    p.setColor(QPalette::Light, c.surfaceContainerLow);
    p.setColor(QPalette::Midlight, c.surfaceContainer);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 80));
    // setColor() without a group writes to all groups, so the disabled colours must come after the
    // roles set above or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor disabled = c.onSurface;
        disabled.setAlphaF(0.38f);
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

QString Theme::styleSheet() const { return themeStyleSheet(colors); }

Theme buildLightTheme(std::optional<Language> chosenLanguage) { return buildTheme(kLightSeed, false, chosenLanguage); }

Theme buildDarkTheme(std::optional<Language> chosenLanguage) { return buildTheme(kDarkSeed, true, chosenLanguage); }

// Lightness runs from 0 to 255: a window of grey 48 is dark, one of grey 128 is not.
bool paletteIsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

Theme themeFor(ThemeMode mode, std::optional<Language> chosenLanguage)
{
    // The desktop's palette is consulted only in system mode.
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && paletteIsDark(desktopPalette()));
    return dark ? buildDarkTheme(chosenLanguage) : buildLightTheme(chosenLanguage);
}

// `window` may be null or hidden; the theme is then applied without a fade.
void applyTheme(const Theme& theme, QWidget* window)
{
    // Called only to record the desktop's palette before setPalette() below replaces it.
    desktopPalette();
    QLabel* before = nullptr;
    if (window && window->isVisible() && window->width() > 0) {
        before = new QLabel(window);
        // The picture must be taken before the style, palette and font change, since it has to
        // show the old look.
        before->setPixmap(window->grab());
        before->setGeometry(window->rect());
        // Clicks pass through to the real widgets while the picture fades.
        before->setAttribute(Qt::WA_TransparentForMouseEvents);
        before->show();
        before->raise();
    }
    if (!QApplication::style() || QApplication::style()->name() != QStringLiteral("fusion"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.font);
    qApp->setStyleSheet(theme.styleSheet());
    // Reached on every theme change, so installKeyboardFocusRing() must cope with repeated calls.
    installKeyboardFocusRing(*qApp);
    installEnterActivatesButtons(*qApp);
    if (!before)
        return;
    // The old picture lies over the window, already in its new look, and goes from opaque to
    // invisible in 200 ms, being half transparent after 100.
    auto* effect = new QGraphicsOpacityEffect(before);
    before->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", before);
    fade->setDuration(200);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation belong to the label, so deleting it frees all three. The label
    // is the window's child, so closing the window in mid-fade frees them too.
    QObject::connect(fade, &QPropertyAnimation::finished, before, &QObject::deleteLater);
    fade->start();
}

}  // namespace kaliro
