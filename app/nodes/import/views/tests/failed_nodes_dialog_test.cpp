/*
 * Builds failed-nodes dialogs directly and checks their text, closing and size through their
 * widgets, found by type or object name. The dialogs are locals, so they are destroyed at the end
 * of their scope, before a parent window declared ahead of them. No test runs the event loop, so
 * what is checked must hold as soon as the calls return.
 */
#include "app/base/localization.h"
#include "app/nodes/import/views/failed_nodes_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace kaliro::nodes::testing {
namespace {

// The lines are the user's input: shown as they are, markup included, in order.
TEST(FailedNodesDialog, ListsEveryLineAsPlainText)
{
    for (const Language language : {Language::english, Language::chinese}) {
        setCurrentLocalizations(AppLocalizations{language});
        const QStringList lines{QStringLiteral("<b>vmess://bold</b>"), QStringLiteral("ss://second"), QStringLiteral("第三")};
        FailedNodesDialog dialog(lines);
        const QString title = language == Language::english ? QStringLiteral("Failed nodes") : QStringLiteral("失败节点");
        EXPECT_EQ(dialog.windowTitle(), title);
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), title);
        EXPECT_EQ(dialog.listedText(), lines.join(QLatin1Char('\n')));
    }
    // Clears what the loop set, so that the Chinese of its last round does not stay in place for
    // later tests.
    setCurrentLocalizations(std::nullopt);
}

TEST(FailedNodesDialog, ClosesByItsButton)
{
    FailedNodesDialog dialog(QStringList{QStringLiteral("one")});
    dialog.show();
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    close->click();
    EXPECT_FALSE(dialog.isVisible());
}

// Many or long lines make the list scroll inside a dialog that fits the window.
TEST(FailedNodesDialog, StaysInsideTheWindowAndScrolls)
{
    QWidget window;
    window.resize(480, 720);
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("vless://line-%1@127.0.0.1:443").arg(i);
    // One word of 3000 letters: breaking between words alone could not fit it, and the horizontal
    // scroll bar would get a range.
    many << QString(3000, QLatin1Char('A'));
    FailedNodesDialog dialog(many, &window);
    dialog.show();
    EXPECT_LE(dialog.width(), 480);
    EXPECT_LT(dialog.sizeHint().height(), 720);
    auto* list = dialog.findChild<QPlainTextEdit*>();
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "long lines wrap";

    FailedNodesDialog few(QStringList{QStringLiteral("one")}, &window);
    few.show();
    // One row against the limit of 14 that the 400 lines reach.
    EXPECT_LT(few.findChild<QPlainTextEdit*>()->height(), list->height());
}

}  // namespace
}  // namespace kaliro::nodes::testing
