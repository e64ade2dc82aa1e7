#include "app/base/views/keyboard_focus_ring.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kaliro {
namespace {

QWidget* ringOn(QWidget& button)
{
    auto* ring = button.findChild<QWidget*>(QStringLiteral("keyboardFocusRing"), Qt::FindDirectChildrenOnly);
    return ring && ring->isVisible() ? ring : nullptr;
}

struct FocusWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* first = new QPushButton(QStringLiteral("First"), &window);
    QPushButton* second = new QPushButton(QStringLiteral("Second"), &window);

    FocusWindow()
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(field);
        row->addWidget(first);
        row->addWidget(second);
        installKeyboardFocusRing(*qApp);
        installKeyboardFocusRing(*qApp);  // a second call adds no second tracker
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    void tab(QWidget* from, bool back = false)
    {
        QTest::keyClick(from, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
};

TEST(KeyboardFocusRing, FollowsTheKeyboardAndLeavesWithAClick)
{
    FocusWindow w;
    EXPECT_EQ(ringOn(*w.first), nullptr) << "no ring before the keyboard moved the focus";

    w.tab(w.field);
    ASSERT_EQ(QApplication::focusWidget(), w.first);
    QWidget* ring = ringOn(*w.first);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->geometry(), w.first->rect());
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));

    w.tab(w.first);
    EXPECT_EQ(QApplication::focusWidget(), w.second);
    EXPECT_EQ(ringOn(*w.first), nullptr);
    EXPECT_NE(ringOn(*w.second), nullptr);

    w.second->resize(w.second->width() + 30, w.second->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(ringOn(*w.second)->geometry(), w.second->rect()) << "the ring follows the button's size";

    QTest::mouseClick(w.first, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.first);
    EXPECT_EQ(ringOn(*w.first), nullptr) << "a clicked button has no ring";
    EXPECT_EQ(ringOn(*w.second), nullptr);

    w.tab(w.first, /*back=*/true);
    EXPECT_EQ(QApplication::focusWidget(), w.field);
    w.tab(w.field);
    EXPECT_NE(ringOn(*w.first), nullptr) << "the keyboard brings it back";
}

TEST(KeyboardFocusRing, ComesBackWithTheFocusAfterADialogCloses)
{
    FocusWindow w;
    w.tab(w.field);
    ASSERT_NE(ringOn(*w.first), nullptr);

    auto* dialog = new QWidget(&w.window, Qt::Dialog);
    auto* inDialog = new QPushButton(QStringLiteral("OK"), dialog);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    inDialog->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    delete dialog;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), w.first);
    EXPECT_NE(ringOn(*w.first), nullptr);
}

}  // namespace
}  // namespace kaliro
