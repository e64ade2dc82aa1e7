/*
 * Checks that the router's location and the window's width together decide what the settings show.
 * At 1000 wide a route gives a split page, the list beside the item's page; at 480 it gives the
 * list alone or one page above the shell. The tests tap tiles and back buttons, change the route
 * or resize the window, then look at the widgets on show and, where it matters, the location. The
 * helpers read the highlighted tiles and see through the navigator that some items have around
 * their page.
 */
#include "app/frame/settings/tests/settings_fixture.h"

#include "app/frame/settings/views/general_settings_page.h"
#include "app/frame/settings/views/language_page.h"
#include "app/frame/settings/views/open_source_notice_page.h"
#include "app/frame/settings/views/privacy_policy_page.h"
#include "app/frame/settings/views/contact_us_page.h"
#include "app/frame/settings/views/setting_tile.h"
#include "app/frame/settings/views/settings_list.h"
#include "app/frame/settings/views/settings_list_page.h"
#include "app/frame/settings/views/settings_navigator.h"
#include "app/frame/settings/views/settings_split_page.h"
#include "app/frame/views/navigation_control.h"

namespace kaliro::frame::testing {
namespace {

using SettingsNavigationTest = SettingsTest;

// The highlighted tiles of a list.
std::vector<SettingItem> highlighted(const SettingsList& list)
{
    // Collects every selected tile and not just the first, so comparing with a one-item vector
    // also proves that no other tile is still highlighted.
    std::vector<SettingItem> items;
    for (const SettingItem item : kSettingItems)
        if (list.tile(item)->isSelected())
            items.push_back(item);
    return items;
}

// What each item's page is, by the class that makes it (placeholders stand in for the
// pages built elsewhere).
bool isPageOf(SettingItem item, QWidget* page)
{
    switch (item) {
    case SettingItem::general: return qobject_cast<GeneralSettingsPage*>(page);
    case SettingItem::privacyPolicy: return qobject_cast<PrivacyPolicyPage*>(page);
    case SettingItem::contactUs: return qobject_cast<ContactUsPage*>(page);
    case SettingItem::openSourceSoftwareNotice: return qobject_cast<OpenSourceNoticePage*>(page);
    // The remaining items are expected to be placeholders named by their title; an item that gets
    // a page class of its own needs a case above.
    default: break;
    }
    auto* placeholder = qobject_cast<PlaceholderPage*>(page);
    return placeholder && placeholder->name() == settingItemTitle(item).first;
}

QWidget* rightHalfPage(const SettingsSplitPage& split)
{
    // A navigator shows the top of its own stack, which is the language page once that has been
    // pushed; without a navigator the content is the page.
    if (auto* navigator = qobject_cast<SettingsNavigator*>(split.content()))
        return navigator->top();
    return split.content();
}

TEST_F(SettingsNavigationTest, WideEveryItemRouteShowsItsPageBesideTheHighlightedList)
{
    openRoot(1000);
    // "/setting" and an item nobody knows both show the account.
    for (const char* location : {"/setting", "/setting/nothing"}) {
        SCOPED_TRACE(location);
        go(QString::fromLatin1(location));
        EXPECT_EQ(router.state().location, QStringLiteral("/setting/account"));
        auto* split = shownAs<SettingsSplitPage>();
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(highlighted(*split->list()), std::vector{SettingItem::account});
    }
    for (const SettingItem item : kSettingItems) {
        SCOPED_TRACE(settingItemPathSegment(item).toStdString());
        go(settingItemLocation(item));
        auto* split = shownAs<SettingsSplitPage>();
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->selected(), item);
        EXPECT_EQ(highlighted(*split->list()), std::vector{item});
        QWidget* page = rightHalfPage(*split);
        EXPECT_TRUE(isPageOf(item, page));
        // Embedded pages have no app bar.
        EXPECT_EQ(backButton(page), nullptr);
        // These two items get a navigator of their own in the right half. The comparison works
        // both ways, so a navigator around any other item fails as well.
        const bool ownNavigator = item == SettingItem::general || item == SettingItem::advanced;
        EXPECT_EQ(qobject_cast<SettingsNavigator*>(split->content()) != nullptr, ownNavigator);
    }
}

TEST_F(SettingsNavigationTest, WideTapHighlightsAtOnceAndTheLanguagePageStaysInTheRightHalf)
{
    openRoot(1000);
    auto* split = shownAs<SettingsSplitPage>();
    ASSERT_NE(split, nullptr);
    // The router's new state reaches the views queued: the tapped page marks its item
    // before that.
    QTest::mouseClick(split->list()->tile(SettingItem::general), Qt::LeftButton);
    // The tap above does not use click(), which would drain the events and let the router's update
    // mark the tile first.
    EXPECT_EQ(split->selected(), SettingItem::general);
    EXPECT_EQ(highlighted(*split->list()), std::vector{SettingItem::general});
    testenv::drainEvents();
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/general"));

    split = shownAs<SettingsSplitPage>();
    ASSERT_NE(split, nullptr);
    auto* navigator = qobject_cast<SettingsNavigator*>(split->content());
    ASSERT_NE(navigator, nullptr);
    auto* general = qobject_cast<GeneralSettingsPage*>(navigator->top());
    ASSERT_NE(general, nullptr);
    click(general->languageTile());
    auto* language = qobject_cast<LanguagePage*>(navigator->top());
    ASSERT_NE(language, nullptr);
    // The language page went onto the navigator in the right half: the split page is still the
    // same object, and the route stays at general.
    EXPECT_EQ(shownAs<SettingsSplitPage>(), split);
    EXPECT_TRUE(split->list()->isVisible());
    EXPECT_EQ(appBarTitle(language), QStringLiteral("Language"));
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/general"));

    click(backButton(language));
    EXPECT_EQ(navigator->top(), general);
    EXPECT_EQ(navigator->depth(), 1u);
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/general"));

    // The navigator's root going leads back to the settings, and so to the account.
    navigator->removePage(general);
    testenv::drainEvents();
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/account"));
}

TEST_F(SettingsNavigationTest, NarrowTilesOpenStandalonePagesThatLeadBackToTheList)
{
    openRoot(480);
    for (const SettingItem item : kSettingItems) {
        SCOPED_TRACE(settingItemPathSegment(item).toStdString());
        // Each round starts on the list, to which the back button of the round before has
        // returned; at this width /setting is not led on to the account.
        auto* list = shownAs<SettingsListPage>();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(highlighted(*list->list()).empty());
        click(list->list()->tile(item));
        EXPECT_EQ(router.state().location, settingItemLocation(item));
        QWidget* page = shown();
        EXPECT_TRUE(isPageOf(item, page));
        // Above the shell and its navigation bar, with the item's title and a way back.
        EXPECT_EQ(root->routerOutlet().currentWidget(), root->routerOutlet().rootPages());
        // The title is compared for the pages with a class of their own; a placeholder still has
        // to offer a back button.
        if (!qobject_cast<PlaceholderPage*>(page)) {
            EXPECT_EQ(appBarTitle(page), settingItemTitle(item).first);
        }
        click(backButton(page));
        EXPECT_EQ(router.state().location, QStringLiteral("/setting"));
    }
}

TEST_F(SettingsNavigationTest, NarrowLanguagePageCoversTheWindowAndGoesBack)
{
    openRoot(480, QStringLiteral("/setting/general"));
    auto* general = shownAs<GeneralSettingsPage>();
    ASSERT_NE(general, nullptr);
    click(general->languageTile());
    auto* language = shownAs<LanguagePage>();
    ASSERT_NE(language, nullptr);
    click(backButton(language));
    // The same object as before, so the general page stayed alive beneath the language page.
    EXPECT_EQ(shown(), general);
}

TEST_F(SettingsNavigationTest, ATableSwitchCarriesTheItemBetweenTheLayouts)
{
    openRoot(1000, QStringLiteral("/setting/privacy"));
    // No route is given here: the current location alone carries the item. /setting/privacy
    // becomes a standalone page at 480, told by its app bar title, and a split page with
    // privacyPolicy selected once the width is 1000 again.
    resize(480);
    EXPECT_NE(shownAs<PrivacyPolicyPage>(), nullptr);
    EXPECT_EQ(appBarTitle(shown()), QStringLiteral("Privacy Policy"));
    resize(1000);
    auto* split = shownAs<SettingsSplitPage>();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->selected(), SettingItem::privacyPolicy);
}

}  // namespace
}  // namespace kaliro::frame::testing
