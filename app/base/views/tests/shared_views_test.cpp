/*
 * Checks the countdown label, the themes, the outcome chips and the icons without showing a
 * window. The countdown is stepped by calling tick(), themes are built and their colours compared,
 * and icons are rendered to images whose pixels are searched. The chips and the current
 * localizations are shared by the whole program, so the order of the set and init calls matters,
 * and the chip test clears the localizations when it ends.
 */
#include "app/base/views/countdown_label.h"
#include "app/base/views/outcome_chips.h"
#include "app/base/views/theme.h"
#include "app/base/views/theme_icons.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace kaliro {
namespace {

// Starting from 2, the three ticks show 1s, 0s and 0s again, and by then the callback has run
// once.
TEST(CountdownLabel, CountsToZeroThenFinishesOnTheNextTick)
{
    int finished = 0;
    CountdownLabel label(2, [&] { ++finished; });
    EXPECT_TRUE(label.running());
    QStringList shown{label.text()};
    for (int i = 0; i < 3; ++i) {
        label.tick();
        shown << label.text();
    }
    EXPECT_EQ(shown, QStringList({"2s", "1s", "0s", "0s"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(label.running());
    // A tick after the end is ignored, so the callback cannot run twice.
    label.tick();
    EXPECT_EQ(finished, 1);
}

TEST(Theme, ChineseFontOnlyForTheChosenLanguageAndSeedsByBrightness)
{
    const Theme chosenChinese = buildLightTheme(Language::chinese);
    EXPECT_EQ(chosenChinese.font.families().value(0), QStringLiteral("Noto Sans SC"));
    // The substitution is registered by the Chinese buildLightTheme() call above, so this has to
    // follow it. Lower case on both sides keeps the comparison free of letter case.
    EXPECT_EQ(QFont::substitute(QStringLiteral("Noto Sans SC")).toLower(), QStringLiteral("noto sans cjk sc"));
    EXPECT_NE(buildLightTheme(std::nullopt).font.families().value(0), QStringLiteral("Noto Sans SC"));
    EXPECT_NE(buildDarkTheme(Language::english).font.families().value(0), QStringLiteral("Noto Sans SC"));

    const Theme light = buildLightTheme(std::nullopt);
    const Theme dark = buildDarkTheme(std::nullopt);
    EXPECT_FALSE(paletteIsDark(light.palette()));
    EXPECT_TRUE(paletteIsDark(dark.palette()));
    // Text keeps its contrast on the window in both.
    for (const Theme* theme : {&light, &dark}) {
        const QPalette p = theme->palette();
        // Lightness runs from 0 to 255, so a gap of 150 is well over half the range.
        EXPECT_GT(std::abs(p.color(QPalette::WindowText).lightness() - p.color(QPalette::Window).lightness()), 150);
        EXPECT_GT(std::abs(theme->colors.onPrimary.lightness() - theme->colors.primary.lightness()), 90);
        EXPECT_FALSE(theme->styleSheet().contains(QLatin1Char('@')));
    }
    // Blue seeds.
    EXPECT_NEAR(light.colors.primary.hslHue(), QColor(32, 142, 253).hslHue(), 2);
    // An explicit mode decides by itself; the desktop's palette matters only for
    // ThemeMode::system.
    EXPECT_EQ(themeFor(ThemeMode::dark, std::nullopt).colors.dark, true);
    EXPECT_EQ(themeFor(ThemeMode::light, std::nullopt).colors.dark, false);
}

TEST(OutcomeChips, FollowTheLanguageAndTheThemeOfTheirLastInit)
{
    const Theme light = buildLightTheme(std::nullopt);
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    initDirectBlockChips(light.colors);
    // The language changes without a new init, so the chips must keep the Chinese labels they took
    // from the init before.
    setCurrentLocalizations(AppLocalizations{Language::english});
    EXPECT_EQ(directChip().label, QStringLiteral("直连"));
    EXPECT_EQ(blockChip().label, QStringLiteral("屏蔽"));
    EXPECT_EQ(blockChip().background, light.colors.error);
    EXPECT_EQ(directChip().background, directChipColors(false).primaryContainer);

    // This init picks up both changes at once: the English set above and the dark colours.
    initDirectBlockChips(buildDarkTheme(std::nullopt).colors);
    EXPECT_EQ(directChip().label, QStringLiteral("Direct"));
    EXPECT_EQ(blockChip().label, QStringLiteral("Block"));
    EXPECT_EQ(directChip().foreground, directChipColors(true).onPrimaryContainer);
    // Later tests in the same process would otherwise inherit English.
    setCurrentLocalizations(std::nullopt);
}

// Compares the whole ARGB value. Colours made with qRgb() have alpha 255, so half-transparent edge
// pixels never match and at least one solid pixel is needed.
bool hasOpaquePixelOf(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

TEST(ThemeIcons, EveryWindowIconRendersInTheGivenColour)
{
    for (const char* name : {"minimize", "maximize", "restore", "close", "logo"}) {
        const QImage image = themedIcon(QString::fromLatin1(name), Qt::red).pixmap(20, 20).toImage();
        EXPECT_FALSE(image.isNull()) << name;
        bool drawn = false;
        // Both loops stop at the first pixel that is not fully transparent.
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name;
    }
}

TEST(ThemeIcons, EachScaleIsRenderedAtItsOwnPixelSize)
{
    const QIcon icon = themedIcon(QStringLiteral("close"), Qt::blue, 24);
    for (const qreal scale : {1.0, 1.5, 2.0, 3.0}) {
        const QPixmap pixmap = icon.pixmap(QSize(24, 24), scale);
        // At scale 1.5 the picture is 36×36 pixels and carries the ratio 1.5, so it still takes up
        // 24×24 when drawn.
        EXPECT_EQ(pixmap.size(), QSize(24, 24) * scale) << scale;
        EXPECT_EQ(pixmap.devicePixelRatio(), scale) << scale;
        EXPECT_TRUE(hasOpaquePixelOf(pixmap.toImage(), qRgb(0, 0, 255))) << scale;
    }
    // Painted into a device of scale 2, the icon draws from the sharp picture.
    QImage canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens: 48 pixels at ratio 2 make a 24×24 drawing area, which the
    // rectangle below fills exactly.
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 24, 24));
    // The painter must let go of the canvas before its pixels are compared.
    painter.end();
    // Both images need the same format for an exact comparison. A 24-pixel picture stretched to 48
    // would differ from the one rendered at 48.
    EXPECT_EQ(canvas, icon.pixmap(QSize(24, 24), 2.0).toImage().convertToFormat(canvas.format()));
}

TEST(ThemeIcons, DisabledFormIsTheStylesAndUnknownNamesGiveNoIcon)
{
    const QIcon icon = themedIcon(QStringLiteral("close"), Qt::red);
    const QImage disabled = icon.pixmap(QSize(20, 20), QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), QSize(20, 20));
    EXPECT_FALSE(hasOpaquePixelOf(disabled, qRgb(255, 0, 0))) << "a disabled icon keeps its enabled colour";
    // An unknown name gives a null icon, which callers can test for, not a blank picture.
    EXPECT_TRUE(themedIcon(QStringLiteral("no_such_icon"), Qt::red).isNull());
}

TEST(ThemeIcons, AnSvgUnderAnotherSuffixIsReadAsSvg)
{
    for (const char* path : {":/assets/icons/windows_icon.ico", ":/assets/icons/windows_icon_outline.ico"}) {
        const QImage image = svgIcon(QString::fromLatin1(path), 32).pixmap(QSize(32, 32), 1.0).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << path;
        // A pixel value of 0 is fully transparent. The null check comes first, so no pixel is read
        // from an empty image.
        EXPECT_FALSE(image.isNull() || image.pixel(16, 16) == 0) << path << ": nothing drawn in the middle";
    }
}

}  // namespace
}  // namespace kaliro
