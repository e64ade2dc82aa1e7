/*
 * Drives real, active windows with simulated keys and clicks to check how the focus ring and the
 * Enter key behave on buttons. FocusWindow lays out a field and two buttons and starts with the
 * focus on the field; its tab() moves the focus by keyboard, and ringOn() then tells whether a
 * button shows its ring. Both features are installed on the application object, not on the
 * windows. Key presses need an active window, so each test waits for activation before it sends
 * any.
 */
#include "app/base/views/enter_activates_buttons.h"
#include "app/base/views/keyboard_focus_ring.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kaliro {
namespace {

// Null covers two cases: the button has no direct child of that name, or it has one that is
// hidden. A child is visible only while its window is, so the window must be shown first.
QWidget* ringOn(QWidget& button)
{
    auto* ring = button.findChild<QWidget*>(QStringLiteral("keyboardFocusRing"), Qt::FindDirectChildrenOnly);
    return ring && ring->isVisible() ? ring : nullptr;
}

// The window is declared first because the other members are built as its children; it deletes
// them when it goes.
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
        // Qt gives keyboard focus only inside the active window, so this wait must come before
        // setFocus(). ASSERT_ macros cannot be used in a constructor, hence EXPECT_.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // A reason other than Tab, so that the tests start with focus but without a ring.
        field->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    // `from` must be the widget that holds the focus now, since the focus moves on from there.
    // Children are visited in the order they were created: field, first, second.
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
    // The ring is a child of the button, so its geometry is in the button's coordinates and
    // matches rect(), not geometry().
    EXPECT_EQ(ring->geometry(), w.first->rect());
    // The ring covers the whole button; without this attribute it would take the button's clicks.
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));

    w.tab(w.first);
    EXPECT_EQ(QApplication::focusWidget(), w.second);
    EXPECT_EQ(ringOn(*w.first), nullptr);
    EXPECT_NE(ringOn(*w.second), nullptr);

    w.second->resize(w.second->width() + 30, w.second->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(ringOn(*w.second)->geometry(), w.second->rect()) << "the ring follows the button's size";

    // The keyboard ring is on the second button at this point, so the click must both remove that
    // one and add none to the first.
    QTest::mouseClick(w.first, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.first);
    EXPECT_EQ(ringOn(*w.first), nullptr) << "a clicked button has no ring";
    EXPECT_EQ(ringOn(*w.second), nullptr);

    // Shift+Tab goes back to the field, so that the next Tab reaches the clicked button again,
    // this time by keyboard.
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
    // No key is pressed from here on, so the ring expected at the end rests on the Tab press made
    // before the dialog opened.
    inDialog->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    delete dialog;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), w.first);
    EXPECT_NE(ringOn(*w.first), nullptr);
}

TEST(EnterActivatesButtons, PressesTheFocusedButtonUnlessADialogAnswersEnter)
{
    installEnterActivatesButtons(*qApp);
    QWidget window;
    auto* tool = new QToolButton(&window);
    auto* push = new QPushButton(QStringLiteral("Push"), &window);
    auto* dialogDefault = new QPushButton(QStringLiteral("Default"), &window);
    // Outside a QDialog a push button is not auto-default by itself. With this set, Qt clicks it
    // on Enter on its own, which the last row below relies on.
    dialogDefault->setAutoDefault(true);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(tool);
    row->addWidget(push);
    row->addWidget(dialogDefault);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy toolClicks(tool, &QAbstractButton::clicked);
    QSignalSpy pushClicks(push, &QAbstractButton::clicked);
    QSignalSpy defaultClicks(dialogDefault, &QAbstractButton::clicked);
    // The keypad modifier still counts as a plain Enter, while Ctrl+Return must press nothing.
    const struct {
        QAbstractButton* focused;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QSignalSpy* clicked;
        int expected;
    } cases[] = {
        {tool, Qt::Key_Return, Qt::NoModifier, &toolClicks, 1},
        {push, Qt::Key_Enter, Qt::KeypadModifier, &pushClicks, 1},
        {push, Qt::Key_Return, Qt::ControlModifier, &pushClicks, 0},
        {dialogDefault, Qt::Key_Return, Qt::NoModifier, &defaultClicks, 1},  // Qt's own click, not a second one
    };
    for (const auto& c : cases) {
        // `push` appears in two rows, so clicks from the earlier one must not be counted again.
        c.clicked->clear();
        c.focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.focused, c.key, c.modifiers);
        // animateClick() clicks after a short delay.
        QTest::qWait(250);
        EXPECT_EQ(c.clicked->size(), c.expected) << c.focused->text().toStdString();
    }
    tool->setEnabled(false);
    // The first row of the table left one click in this spy.
    toolClicks.clear();
    QTest::keyClick(tool, Qt::Key_Return);
    QTest::qWait(200);
    EXPECT_EQ(toolClicks.size(), 0);
}

}  // namespace
}  // namespace kaliro
