/*
 * Drives the add-node page on its subscription tab: a malformed link is refused with a message,
 * then a valid one is accepted and reported through the subscriptionSaved signal. The single test
 * also switches tabs in between, to show that the form survives it.
 */
#include "app/nodes/editor/views/add_node_page.h"

#include "app/base/app_directories.h"
#include "app/base/localization.h"
#include "app/store/init_database.h"
#include "app/nodes/views/subscription_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>

using namespace kaliro;
using namespace kaliro::nodes;

TEST(AddNodePageTest, SubscriptionTabReturnsItsInputOnceTheLinkPasses)
{
    // The localization is global and the expected texts below are English, so it is set before the
    // page is built and reset at the end for the tests that follow.
    setCurrentLocalizations(AppLocalizations{Language::english});
    QTemporaryDir profile;
    setAppSupportDirectory(profile.path());
    store::AppDatabase database{store::applicationOpenHooks()};  // opened only when asked, which this tab never does
    editor::AddNodePage page(editor::AddNodePage::Tab::subscription, {store::OutboundHandlerDao(database), {}});
    EXPECT_EQ(page.tabBar()->count(), 3);
    EXPECT_EQ(page.tabBar()->tabText(1), QStringLiteral("Subscription"));
    EXPECT_EQ(page.currentTab(), editor::AddNodePage::Tab::subscription);
    QList<SubscriptionInput> saved;
    QObject::connect(&page, &editor::AddNodePage::subscriptionSaved, [&](const SubscriptionInput& input) { saved << input; });

    page.subscriptionForm()->nameField()->setText(QStringLiteral("mine"));
    page.subscriptionForm()->linkField()->setPlainText(QStringLiteral("not a link"));
    EXPECT_FALSE(page.trySave());
    EXPECT_EQ(page.subscriptionForm()->linkError(), QStringLiteral("Invalid subscription link"));
    // What the form wrote stays while another tab is shown.
    page.showTab(editor::AddNodePage::Tab::node);
    // The name is not typed again after the switch, so finding "mine" in the saved input proves
    // that the form was kept.
    page.showTab(editor::AddNodePage::Tab::subscription);
    page.subscriptionForm()->linkField()->setPlainText(QStringLiteral("https://127.0.0.1/sub"));
    EXPECT_TRUE(page.trySave());
    // One entry after two trySave calls: the refused one emitted nothing.
    EXPECT_EQ(saved, (QList<SubscriptionInput>{{QStringLiteral("mine"), QStringLiteral("https://127.0.0.1/sub")}}));
    setCurrentLocalizations(std::nullopt);
}
