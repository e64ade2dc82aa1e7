/*
 * Tests how typed text becomes an answer, first through the bare check and then through the dialog
 * that uses it. A modal dialog blocks its caller, so a test registers what the user will do with
 * onNextTextInput before it makes the call. That function then runs inside the dialog's exec(),
 * types, clicks and reads hints, and the call returns the text, or nullopt when cancelled. The
 * last test shows a dialog without exec() and so drives it directly.
 */
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/tests/text_input_answer.h"
#include "app/nodes/views/text_input_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kaliro::nodes {
namespace {

using testing::oneLineField;
using testing::onNextTextInput;

TEST(TextInputCheckTest, StoresOnlyTrimmedTextOnOneLine)
{
    const struct {
        const char* text;
        bool oneLine;
        const char* stored;  // null: refused with `hint`
        const char* hint;
    } cases[] = {
        {"  Work  ", true, "Work", nullptr},
        {"", true, nullptr, "Cannot be empty"},
        {" \t ", true, nullptr, "Cannot be empty"},
        {"\n", true, nullptr, "Cannot be empty"},
        {"Test\nGrp", true, nullptr, "Cannot contain a line break"},
        {"Test\r\nGrp", true, nullptr, "Cannot contain a line break"},
        {"Test Grp\n", true, "Test Grp", nullptr},  // a trailing break is trimmed away
        {"line one\nline two", false, "line one\nline two", nullptr},
        {"  ", false, nullptr, "Cannot be empty"},
    };
    // Trimming comes before the other checks: "Test Grp\n" loses its break and passes, "Test\nGrp"
    // keeps one inside and is refused, and " \t " is left empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextInputCheck check = checkTextInput(QString::fromUtf8(c.text), c.oneLine);
        EXPECT_EQ(check.accepted(), c.stored != nullptr);
        // A refused text comes back empty and an accepted one has no hint, so a result never
        // carries both.
        EXPECT_EQ(check.text, QString::fromUtf8(c.stored ? c.stored : ""));
        EXPECT_EQ(check.hint, QString::fromUtf8(c.hint ? c.hint : ""));
    }
}

// Every caller asks for one line: the Nodes page's "Add Group", and the import's remark
// (the subscription's name) and group, which ask through `showTextInputDialog` itself.
struct Caller {
    const char* title;
    AskText ask;
};

// Covers both routes to the dialog, the page's own default and the direct call, so that they
// cannot drift apart in behaviour.
std::vector<Caller> callers()
{
    // Wrapped in a lambda because showTextInputDialog takes further parameters with defaults, and
    // defaults are lost when a function is passed as a value.
    const AskText direct = [](QWidget* parent, const QString& title) { return showTextInputDialog(parent, title); };
    return {{"Add Group", NodesPage::defaultAskText()}, {"Add a remark?", direct}, {"Add to Group", direct}};
}

TEST(TextInputDialogTest, EveryCallerConfirmsOneTrimmedLineWithEnter)
{
    for (const Caller& caller : callers()) {
        SCOPED_TRACE(caller.title);
        const QString title = QString::fromUtf8(caller.title);
        // Must be registered before the call below, which does not return until the dialog has
        // closed.
        onNextTextInput([](TextInputDialog& dialog) {
            QLineEdit* field = oneLineField(dialog);
            ASSERT_TRUE(field);
            QTest::keyClicks(field, QStringLiteral("  Test Grp "));
            QTest::keyClick(field, Qt::Key_Return);
        });
        EXPECT_EQ(caller.ask(nullptr, title), std::optional<QString>(QStringLiteral("Test Grp")));
    }
}

TEST(TextInputDialogTest, EveryCallerRefusesALineBreakOrNothingWithAHint)
{
    for (const Caller& caller : callers()) {
        SCOPED_TRACE(caller.title);
        QStringList hints;
        onNextTextInput([&hints](TextInputDialog& dialog) {
            QLineEdit* field = oneLineField(dialog);
            ASSERT_TRUE(field);
            field->setText(QStringLiteral("Test\nGrp"));  // what a paste of two lines gives
            // The text is refused through Enter here and through the Confirm button below, so both
            // routes have to run the check.
            QTest::keyClick(field, Qt::Key_Return);
            // Read straight after each refusal, since changing the text clears the hint.
            hints << dialog.hint();
            field->setText(QStringLiteral("   "));
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Confirm"))
                    button->click();
            hints << dialog.hint();
            EXPECT_TRUE(dialog.isVisible()) << "nothing was confirmed";
            // Two refusals leave the dialog open, so Escape is what ends exec() and makes the
            // caller get nullopt.
            QTest::keyClick(field, Qt::Key_Escape);
        });
        EXPECT_EQ(caller.ask(nullptr, QString::fromUtf8(caller.title)), std::nullopt);
        EXPECT_EQ(hints, (QStringList{QStringLiteral("Cannot contain a line break"), QStringLiteral("Cannot be empty")}));
    }
}

// The 10-line description keeps Enter for new lines; Confirm returns them.
TEST(TextInputDialogTest, ALongerFieldTakesEnterAsANewLine)
{
    onNextTextInput([](TextInputDialog& dialog) {
        auto* field = dialog.findChild<QPlainTextEdit*>(QStringLiteral("textInputField"));
        ASSERT_TRUE(field);
        QTest::keyClicks(field, QStringLiteral("first"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("second"));
        EXPECT_TRUE(dialog.isVisible());
        // Enter only adds a line here, so the answer has to be confirmed explicitly.
        dialog.confirm();
    });
    EXPECT_EQ(showTextInputDialog(nullptr, QStringLiteral("Describe it"), {}, 10), std::optional<QString>(QStringLiteral("first\nsecond")));
}

// A caller's refusal in the words of the guidance under the field (a selector name in
// use) stands in its place, once; typing again brings the guidance back.
TEST(TextInputDialogTest, ARefusalThatRepeatsTheGuidanceReplacesIt)
{
    const QString inUse = QStringLiteral("Selector name cannot be duplicated");
    TextInputDialog dialog(QStringLiteral("Add Selector"), inUse, 1);
    // The callback returns the reason for a refusal, or an empty string to accept the name.
    dialog.setRefusal([&](const QString& name) { return name == QLatin1String("Streaming") ? inUse : QString(); });
    dialog.show();
    // Counts only visible labels, because a label that has been hidden is still a child of the
    // dialog.
    const auto shownTexts = [&] {
        QStringList out;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible())
                out << label->text();
        return out;
    };
    EXPECT_EQ(shownTexts().count(inUse), 1);
    dialog.setText(QStringLiteral("Streaming"));
    dialog.confirm();
    EXPECT_EQ(dialog.hint(), inUse);
    // A refusal added beside the guidance would make this 2.
    EXPECT_EQ(shownTexts().count(inUse), 1) << "shown once, as the refusal";
    // Changing the text is enough to drop the refusal; nothing is confirmed again.
    dialog.setText(QStringLiteral("Streaming 2"));
    EXPECT_EQ(dialog.hint(), QString());
    EXPECT_EQ(shownTexts().count(inUse), 1) << "the guidance is back";
}

}  // namespace
}  // namespace kaliro::nodes
