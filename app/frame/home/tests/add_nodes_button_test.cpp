/*
 * Drives the add-nodes button through its menu, with import services that write down what they are
 * asked instead of doing it. The fixture owns those records and the database that the services
 * need, and the test compares the records after triggering the entries. The language is set before
 * a button is made, and the records are emptied between the two languages.
 */
#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/frame/home/views/add_nodes_button.h"
#include "app/store/tests/store_fixture.h"
#include "tests/support/test_wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::frame;

namespace {

// Looks an entry up by its visible text, so a wrong translation is not found and gives null.
QAction* entry(const AddNodesButton& button, const QString& text)
{
    for (QAction* action : button.addMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class AddNodesButtonTest : public ::testing::Test {
protected:
    // The localization is global, so it is put back for the tests that run after this one.
    ~AddNodesButtonTest() override { setCurrentLocalizations(std::nullopt); }

    // The services write into the fixture's lists through `this`, so a button using them must not
    // outlive the fixture. Decoding answers at once with an empty response, and the question for a
    // remark is answered with "Mine".
    nodes::ImportServices recording()
    {
        return nodes::ImportServices{
            .dao = store::OutboundHandlerDao(database),
            .decode = [this](const QString& text) {
                decoded << text;
                return QtFuture::makeReadyFuture(zuel::api::DecodeResponse());
            },
            .askText = [this](const QString& title) -> std::optional<QString> {
                asked << title;
                return QStringLiteral("Mine");
            },
            .postNodeEvent = [](nodes::NodeListEvent) {},
            .addSubscription = [this](const QString& name, const QString& link) { added << name + QStringLiteral(" = ") + link; },
            .showFailedNodes = [](const QStringList&) {},
        };
    }

    // The directory is declared before the database: it exists when the database opens its file,
    // and it is removed after the database is destroyed.
    QTemporaryDir dir;
    store::AppDatabase database{store::testing::testOpenHooks(dir.filePath(QStringLiteral("zuel_database.sqlite")))};
    QStringList decoded, asked, added;
    RecordingNotifier notifier;
};

// The menu's two entries in both languages: "Clipboard" imports what the application's
// clipboard holds, "Input Manually" runs its own action.
TEST_F(AddNodesButtonTest, ClipboardImportsTheClipboardAndInputManuallyRunsItsAction)
{
    for (const Language language : {Language::english, Language::chinese}) {
        setCurrentLocalizations(AppLocalizations{language});
        const bool zh = language == Language::chinese;
        int manual = 0;
        AddNodesButton button(true, recording(), [&] { ++manual; });
        EXPECT_EQ(button.size(), QSize(30, 30));
        EXPECT_EQ(button.iconSize(), QSize(20, 20));
        ASSERT_EQ(button.addMenu()->actions().size(), 2);
        entry(button, zh ? QStringLiteral("手动输入") : QStringLiteral("Input Manually"))->trigger();
        EXPECT_EQ(manual, 1);

        QGuiApplication::clipboard()->setText(QStringLiteral("https://127.0.0.1/sub?token=t"));
        entry(button, zh ? QStringLiteral("剪贴板") : QStringLiteral("Clipboard"))->trigger();
        // The import may finish later through the event loop, so the result is waited for. The
        // record joins the answered remark and the clipboard's text, which gives "Mine = "
        // followed by the link.
        EXPECT_TRUE(testenv::waitUntil([&] { return !added.isEmpty(); }));
        EXPECT_EQ(added, QStringList{QStringLiteral("Mine = https://127.0.0.1/sub?token=t")});
        EXPECT_EQ(asked, QStringList{zh ? QStringLiteral("添加一个备注?") : QStringLiteral("Add a remark?")});
        // Left in place, the first language's entry would end the wait of the second pass at once
        // and make its list two entries long.
        added.clear();
        asked.clear();
    }
    // The clipboard belongs to the whole application, so the link is not left there for other
    // tests.
    QGuiApplication::clipboard()->clear();
}

}  // namespace
