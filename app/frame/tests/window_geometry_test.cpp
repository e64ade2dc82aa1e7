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

struct Stored {
    std::optional<double> x;
    std::optional<double> y;
};

class WindowGeometryTest : public ::testing::Test {
protected:
    PreferenceStore prefsWith(const Stored& stored)
    {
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
        return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
    }

    QTemporaryDir profile;
};

}  // namespace

TEST_F(WindowGeometryTest, StoredPlaceIsRestoredOrTheWindowIsCentred)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    struct Case {
        const char* name;
        Stored stored;
        std::optional<QPoint> expected;  // none: centred
    };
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
        ASSERT_EQ(initWindow(window, prefs).isFinished(), true);
        EXPECT_EQ(window.size(), QSize(640, 480));
        EXPECT_EQ(window.pos(), c.expected.value_or(centred(QSize(640, 480))));
    }
}

TEST_F(WindowGeometryTest, InitWindowHidesTheTitleBarAndLeavesShowingToTheHost)
{
    PreferenceStore prefs = prefsWith({});
    QWidget window;
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.setWindowState(Qt::WindowMaximized);
    initWindow(window, prefs).waitForFinished();
    EXPECT_EQ(window.size(), QSize(800, 600));  // the defaults
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    EXPECT_FALSE(window.isVisible());
}
