#include "app/frame/views/drag_area.h"
#include "app/frame/views/resize_grips.h"
#include "app/frame/views/title_bar.h"

#include "app/base/views/theme.h"
#include "tests/support/test_wait.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kaliro::frame::testing {
namespace {

class WindowChromeTest : public ::testing::Test {
protected:
    WindowChromeTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        drag = new DragArea(frame, &window);
        drag->setFixedHeight(48);
        auto* stripLayout = new QHBoxLayout(drag);
        titleBar = new TitleBar(frame, drag, [this] { return trayAvailable; });
        stripLayout->addStretch(1);
        stripLayout->addWidget(titleBar);
        layout->addWidget(drag);
        layout->addStretch(1);
        grips = new ResizeGrips(frame, &window);
        window.setGeometry(100, 100, 640, 480);
        window.show();
        testenv::drainEvents();
    }

    bool trayAvailable = true;
    QWidget window;
    WindowFrame frame{&window};
    DragArea* drag;
    TitleBar* titleBar;
    ResizeGrips* grips;
};

TEST_F(WindowChromeTest, TitleBarButtonsMinimiseMaximiseAndHide)
{
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    QTest::mouseClick(titleBar->maximizeButton(), Qt::LeftButton);
    EXPECT_TRUE(frame.isMaximized());
    testenv::drainEvents();
    EXPECT_EQ(titleBar->maximizeButton()->property("windowMaximized").toBool(), true);
    QTest::mouseClick(titleBar->maximizeButton(), Qt::LeftButton);
    EXPECT_FALSE(frame.isMaximized());

    QTest::mouseClick(titleBar->minimizeButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMinimized());
    frame.showAndFocus();
    EXPECT_FALSE(window.isMinimized());

    // Close only hides: no close request reaches the window.
    frame.setPreventClose(true);
    int closeRequests = 0;
    QObject::connect(&frame, &WindowFrame::closeRequested, [&] { ++closeRequests; });
    QTest::mouseClick(titleBar->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closeRequests, 0);

    // Without a tray nothing would bring the hidden window back: close is the close
    // request, which ends the program.
    frame.showAndFocus();
    trayAvailable = false;
    QTest::mouseClick(titleBar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closeRequests, 1);
}

// A button under the pointer as the window goes (hidden by close, minimised) gets no
// leave event; when the window comes back away from the pointer the button is drawn
// as before the hover, not red.
TEST_F(WindowChromeTest, TitleBarButtonsComeBackWithoutTheirHover)
{
    applyTheme(buildLightTheme(std::nullopt));  // the hover colours come from its style sheet
    testenv::drainEvents();
    const struct {
        const char* name;
        QToolButton* button;
    } cases[] = {{"close", titleBar->closeButton()}, {"minimise", titleBar->minimizeButton()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.move(100, 100);
        const QImage plain = c.button->grab().toImage();
        QCursor::setPos(c.button->mapToGlobal(c.button->rect().center()));
        testenv::drainEvents();
        ASSERT_TRUE(c.button->underMouse());
        EXPECT_NE(c.button->grab().toImage(), plain) << "the hover is drawn";
        QTest::mouseClick(c.button, Qt::LeftButton);
        testenv::drainEvents();
        EXPECT_TRUE(!window.isVisible() || window.isMinimized());
        // It comes back lower down, where the pointer is not.
        window.move(100, 400);
        frame.showAndFocus();
        testenv::drainEvents();
        EXPECT_FALSE(c.button->underMouse());
        EXPECT_EQ(c.button->grab().toImage(), plain);
    }
}

// The offscreen platform has no window manager, like a bare X display: the window
// is moved and resized by hand.
TEST_F(WindowChromeTest, DraggingTheStripMovesTheWindowAndADoubleClickMaximises)
{
    const QPoint start = window.pos();
    QTest::mousePress(drag, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), drag->mapToGlobal(QPointF(60, 50)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drag, &move);
    QTest::mouseRelease(drag, Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(window.pos(), start + QPoint(40, 30));

    QTest::mouseDClick(drag, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(frame.isMaximized());
}

TEST_F(WindowChromeTest, DraggingACornerResizesTheWindowNoSmallerThanItsMinimum)
{
    ResizeGrip* corner = nullptr;
    for (auto* grip : window.findChildren<ResizeGrip*>())
        if (grip->edges() == (Qt::BottomEdge | Qt::RightEdge))
            corner = grip;
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->geometry(), QRect(634, 474, 6, 6));
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(3, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(53, 23), corner->mapToGlobal(QPointF(53, 23)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(corner, &move);
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(53, 23));
    EXPECT_EQ(window.size(), QSize(690, 500));

    EXPECT_EQ(resizedGeometry(QRect(100, 100, 640, 480), Qt::TopEdge | Qt::LeftEdge, QPoint(600, 10), QSize(360, 300)),
              QRect(380, 110, 360, 470));
}

}  // namespace
}  // namespace kaliro::frame::testing
