/*
 * Checks the size, place and window flags that initWindow gives a widget from the stored
 * preferences, and the rectangle arithmetic of fitIntoArea on its own. A stored place counts only
 * if it is complete and lies on a screen; otherwise the window is centred in the available area,
 * and in both cases the result has to fit that area. The fixture's tests create widgets and so
 * need a running QApplication, and those that compute places also need a primary screen.
 */
#include "app/frame/window/window_geometry.h"

#include "app/base/preference_store.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <limits>
#include <optional>

using namespace kaliro;
using namespace kaliro::frame;

namespace {

// An empty coordinate is not written to the preferences at all, which differs from storing 0.
struct Stored {
    std::optional<double> x;
    std::optional<double> y;
};

class WindowGeometryTest : public ::testing::Test {
protected:
    PreferenceStore prefsWith(const Stored& stored)
    {
        // Starts from an empty JSON object, so that a case does not inherit the values of the case
        // before, although they share the file path.
        PreferenceStore prefs(std::make_shared<PreferencesFile>(profile.filePath(QStringLiteral("prefs.json")), QJsonObject()));
        if (stored.x)
            prefs.setWindowX(*stored.x);
        if (stored.y)
            prefs.setWindowY(*stored.y);
        return prefs;
    }
    // Where a window of this size is centred: the cursor's screen, or the primary one.
    static QPoint centred(QSize size)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // For a 640x480 window in an area of 1920x1040 at the origin this gives (640, 280).
        return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
    }

    QTemporaryDir profile;
};

}  // namespace

TEST_F(WindowGeometryTest, StoredPlaceIsRestoredOrTheWindowIsCentred)
{
    // centred() dereferences the primary screen, and value_or evaluates it even for cases that
    // expect a stored place, so the test must stop here without one.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    struct Case {
        const char* name;
        Stored stored;
        std::optional<QPoint> expected;  // none: centred
    };
    // One coordinate alone is ignored. NaN has to be sorted out before any conversion to int,
    // which is undefined for it.
    const Case cases[] = {
        {"nothing stored", {}, std::nullopt},
        {"only x stored", {120, std::nullopt}, std::nullopt},
        {"only y stored", {std::nullopt, 80}, std::nullopt},
        {"place on a screen", {40, 30}, QPoint(40, 30)},
        {"place where no screen is", {-50000, 40000}, std::nullopt},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore prefs = prefsWith(c.stored);
        prefs.setWindowWidth(640);
        prefs.setWindowHeight(480);
        QWidget window;
        // The future must already be finished on return, since no event loop runs here to complete
        // it later.
        ASSERT_EQ(initWindow(window, prefs).isFinished(), true);
        EXPECT_EQ(window.size(), QSize(640, 480));
        EXPECT_EQ(window.pos(), c.expected.value_or(centred(QSize(640, 480))));
    }
}

TEST_F(WindowGeometryTest, InitWindowHidesTheTitleBarAndLeavesShowingToTheHost)
{
    PreferenceStore prefs = prefsWith({});
    QWidget window;
    // Set to the opposite of what is expected below, so that the test shows initWindow clearing
    // the flag and the maximized state rather than finding them clear.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.setWindowState(Qt::WindowMaximized);
    initWindow(window, prefs).waitForFinished();
    EXPECT_EQ(window.size(), QSize(800, 600));  // the defaults
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowFitTest, FrameIsShrunkAndMovedIntoTheArea)
{
    struct Case {
        const char* name;
        QRect frame;
        QRect area;
        QRect expected;
    };
    // Shrinking comes before moving: at scale 2 the height 600 is cut to 520, then y goes from -30
    // to 0. At the right edge 1500 + 640 passes 1920, so x becomes 1920 - 640 = 1280, and y
    // likewise 1040 - 480 = 560.
    const Case cases[] = {
        {"inside stays", {100, 100, 640, 480}, {0, 0, 1920, 1040}, {100, 100, 640, 480}},
        // 1920x1080 at scale 2 with a 40-pixel panel, the default 800x600 centred above it.
        {"scale 2: taller than the area", {80, -30, 800, 600}, {0, 0, 960, 520}, {80, 0, 800, 520}},
        {"wider and taller", {0, 0, 1600, 1200}, {0, 0, 960, 520}, {0, 0, 960, 520}},
        {"over the right and bottom edges", {1500, 900, 640, 480}, {0, 0, 1920, 1040}, {1280, 560, 640, 480}},
        {"above and left of a second screen", {1800, -20, 640, 480}, {1920, 0, 1280, 1024}, {1920, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitIntoArea(c.frame, c.area), c.expected);
    }
}

TEST_F(WindowGeometryTest, FirstSizeAndRestoredPlaceFitTheScreen)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        Stored stored;
        QSize storedSize;
        QRect expected;
    };
    // QRect::right() is x + width - 1, hence the + 1 in the expected places. In an area of
    // 1920x1040 at the origin, the stored x is 1819 and the 320 wide window is moved back to 1600.
    const Case cases[] = {
        {"a size larger than the screen, centred", {}, area.size() * 2, area},
        {"a place over the screen's edge", {area.right() - 100.0, area.bottom() - 100.0}, {320, 240},
         {area.right() + 1 - 320, area.bottom() + 1 - 240, 320, 240}},
        {"a place above the screen", {area.x() + 10.0, area.y() - 60.0}, {320, 240}, {area.x() + 10, area.y(), 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore prefs = prefsWith(c.stored);
        prefs.setWindowWidth(c.storedSize.width());
        prefs.setWindowHeight(c.storedSize.height());
        QWidget window;
        initWindow(window, prefs).waitForFinished();
        EXPECT_EQ(window.geometry(), c.expected);
    }
}
