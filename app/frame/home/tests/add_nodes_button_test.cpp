#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/frame/home/add_nodes_button.h"
#include "tests/support/test_wait.h"

#include <QDialog>
#include <QMenu>

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::frame;

namespace {

QAction* entry(const AddNodesButton& button, const QString& text)
{
    for (QAction* action : button.addMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The menu's two entries in both languages, each running its own action.
TEST(AddNodesButton, EntriesRunTheirActions)
{
    for (const Language language : {Language::english, Language::chinese}) {
        setCurrentLocalizations(AppLocalizations{language});
        const bool zh = language == Language::chinese;
        std::vector<QString> ran;
        AddNodesButton button(true, {[&] { ran.push_back(QStringLiteral("clipboard")); },
                                     [&] { ran.push_back(QStringLiteral("manual")); }});
        EXPECT_EQ(button.size(), QSize(30, 30));
        EXPECT_EQ(button.iconSize(), QSize(20, 20));
        ASSERT_EQ(button.addMenu()->actions().size(), 2);
        entry(button, zh ? QStringLiteral("手动输入") : QStringLiteral("Input Manually"))->trigger();
        entry(button, zh ? QStringLiteral("剪贴板") : QStringLiteral("Clipboard"))->trigger();
        EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("manual"), QStringLiteral("clipboard")}));
    }
    setCurrentLocalizations(std::nullopt);
}

// Until the import and the editor exist, the entries say what is coming; the editor's
// place opens as a dialog in a wide window.
TEST(AddNodesButton, ComingActionsSayWhatIsComing)
{
    RecordingNotifier notifier;
    setNotifier(&notifier);
    QWidget window;
    LayoutModel layout{900};
    AddNodesButton button(false, comingAddNodesActions({&window, &layout, nullptr}), &window);
    entry(button, QStringLiteral("Clipboard"))->trigger();
    ASSERT_EQ(notifier.barTexts().size(), 1);
    EXPECT_TRUE(notifier.barTexts().front().contains(QStringLiteral("clipboard")));
    entry(button, QStringLiteral("Input Manually"))->trigger();
    auto* dialog = window.findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("nodeEditorPlaceholder")), nullptr);
    dialog->reject();
    setNotifier(nullptr);
}

}  // namespace
