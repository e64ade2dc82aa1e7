/*
 * Checks what the informational settings pages do when they are used: the consent switch, the
 * links, the copied address, the licence texts and the version line. The fixture tests build a
 * page directly, without the root or a route, click it, and read what the recording doubles and
 * the preferences were left with. The licence test brings a navigator of its own, and the last two
 * tests need no fixture.
 */
#include "app/frame/settings/tests/settings_fixture.h"

#include "app/base/views/theme.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/maker_links.h"
#include "app/frame/settings/open_source_notices.h"
#include "app/frame/settings/views/contact_us_page.h"
#include "app/frame/settings/views/license_text_page.h"
#include "app/frame/settings/views/privacy_policy_page.h"
#include "app/frame/settings/views/settings_footer.h"
#include "app/frame/settings/views/show_license_text.h"
#include "app/frame/settings/views/version_label.h"
#include "tests/support/recording_navigator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace kaliro::frame::testing {
namespace {

using InformationPagesTest = SettingsTest;

using testenv::RecordingNavigator;

// The click goes through the fixture's setLogSharing(), which stores the new value before it
// reports failure. When a turn-on fails, the stored true therefore has to be taken back to false,
// while a failed turn-off can leave the stored false alone. Both failing cases end with the switch
// and the preference off.
TEST_F(InformationPagesTest, TheConsentSwitchStartsFromShareLogAndAFailedSwitchEndsOff)
{
    struct Case {
        const char* name;
        std::optional<bool> stored;  // none: a fresh installation
        bool fails;
        bool shownAfter;
        bool storedAfter;
    };
    const Case cases[] = {
        {"turned off", std::nullopt, false, false, false},
        {"turned on", false, false, true, true},
        {"a failed turn-on is undone", false, true, false, false},
        {"a failed turn-off keeps the withdrawal", true, true, false, false},
    };
    // The cases share one store and must keep their order: the first needs a file in which nothing
    // was stored yet, and a later case overwrites what the one before left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            prefs->setShareLog(*c.stored);
        sharingFails = c.fails;
        const bool before = prefs->shareLog();
        // Nothing stored reads as true, so in the first case the switch starts on and the click
        // asks for false.
        EXPECT_EQ(before, c.stored.value_or(true));
        auto page = std::make_unique<PrivacyPolicyPage>(settingsServices(), SettingsPlace{});
        page->show();
        EXPECT_EQ(page->consentSwitch()->isChecked(), before);
        const int barsBefore = static_cast<int>(notifier.bars().size());
        click(page->consentSwitch());
        // The last request is still the click's own. In the third case that is true although false
        // ends up stored, so the undoing does not go through a second request.
        EXPECT_EQ(sharingRequests.back(), !before);
        EXPECT_EQ(page->consentSwitch()->isChecked(), c.shownAfter);
        EXPECT_EQ(prefs->shareLog(), c.storedAfter);
        EXPECT_EQ(static_cast<int>(notifier.bars().size()) - barsBefore, c.fails ? 1 : 0);
        if (c.fails) {
            EXPECT_EQ(notifier.barTexts().back(), QStringLiteral("Could not change log sharing: the upload service did not start"));
        }
        // A page opened again, and the program started again, show what is stored.
        page = std::make_unique<PrivacyPolicyPage>(settingsServices(), SettingsPlace{});
        EXPECT_EQ(page->consentSwitch()->isChecked(), c.storedAfter);
        // This flushes the file and builds a new store from it, so the value compared next has
        // been on disk and is not one left in memory.
        openPreferences();
        EXPECT_EQ(prefs->shareLog(), c.storedAfter);
    }
}

TEST_F(InformationPagesTest, TheLinksOpenTheMakersPagesInTheBrowser)
{
    const SettingsServices services = settingsServices();
    PrivacyPolicyPage privacy(services, SettingsPlace{});
    ContactUsPage contact(services, SettingsPlace{});
    SettingsFooter footer(services.urls, services.packageInfo());
    const MakerLinks& links = makerLinks();
    const struct {
        QWidget* page;
        const char* button;
        QUrl url;
    } cases[] = {
        {&privacy, "privacyPolicyButton", links.page(QStringLiteral("/privacy"))},
        {&contact, "xButton", links.xProfile},
        {&contact, "telegramButton", links.telegramGroup},
        {&contact, "youtubeButton", links.youtubeChannel},
        {&footer, "websiteButton", links.website},
        {&footer, "rateButton", links.storeListing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        c.page->show();
        // Cleared for each button, so that the comparison below demands exactly one opened address
        // and not just the right one among others.
        urls.opened.clear();
        click(c.page->findChild<QPushButton*>(QString::fromLatin1(c.button)));
        EXPECT_EQ(urls.opened, std::vector{c.url});
    }
    // No build setting points at a real address by default.
    EXPECT_EQ(links.page(QStringLiteral("/privacy")).toString(), QStringLiteral("https://kaliro.invalid/privacy"));
    for (const QUrl& url : {links.website, links.sourceRepository, links.xProfile, links.telegramGroup, links.youtubeChannel,
             links.storeListing})
        EXPECT_TRUE(url.host().endsWith(QStringLiteral(".invalid"))) << url.toString().toStdString();
    EXPECT_TRUE(links.contactEmail.endsWith(QStringLiteral(".invalid")));
}

TEST_F(InformationPagesTest, CopyPutsTheAddressOnTheClipboardAndSaysSoForTwoSeconds)
{
    ContactUsPage contact(settingsServices(), SettingsPlace{});
    contact.show();
    QGuiApplication::clipboard()->clear();
    click(contact.copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), makerLinks().contactEmail);
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_EQ(notifier.bars().front().text, QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(notifier.bars().front().duration, std::chrono::seconds(2));
}

TEST_F(InformationPagesTest, TheXLogoFollowsTheTheme)
{
    ContactUsPage contact(settingsServices(), SettingsPlace{});
    // One page lives through both themes, so at least the second logo has to come from a change
    // made after the page was built.
    for (const auto& [mode, logo] : {std::pair{ThemeMode::dark, "white"}, std::pair{ThemeMode::light, "black"}}) {
        applyTheme(themeFor(mode, std::nullopt));
        testenv::drainEvents();
        EXPECT_EQ(contact.xButton()->property("xLogo").toString(), QString::fromLatin1(logo));
        EXPECT_FALSE(contact.xButton()->icon().isNull());
    }
}

TEST_F(InformationPagesTest, ALicenceOpensAsAPageUpTo600WideAndAsADialogBeyond)
{
    // 600 is the last width that gets a page and 601 the first that gets a dialog; 480 checks a
    // width well inside the narrow range.
    for (const auto& [width, asDialog] : {std::pair{600.0, false}, std::pair{601.0, true}, std::pair{480.0, false}}) {
        SCOPED_TRACE(width);
        RecordingNavigator navigator;
        const LayoutModel layout{width};
        QWidget* shown = showLicenseText(FormDialogHost{&window, &layout, &navigator}, QStringLiteral("zlib"),
            QStringLiteral("zlib licence text"));
        // The cast gives null for a page, which tells the two ways of opening apart. As a QPointer
        // it also turns null once the dialog is deleted, and the wait at the end watches for that.
        QPointer<LicenseTextDialog> dialog = qobject_cast<LicenseTextDialog*>(shown);
        EXPECT_EQ(dialog != nullptr, asDialog);
        EXPECT_EQ(navigator.pages.size(), asDialog ? 0u : 1u);
        if (!asDialog) {
            EXPECT_NE(qobject_cast<LicenseTextPage*>(navigator.pages.front()), nullptr);
            EXPECT_EQ(appBarTitle(navigator.pages.front()), QStringLiteral("zlib"));
            click(backButton(navigator.pages.front()));
            EXPECT_TRUE(navigator.pages.empty());
            testenv::drainEvents();  // the removed page goes later, as the shell's does
        } else {
            EXPECT_EQ(dialog->size(), QSize(600, 500));
            EXPECT_TRUE(dialog->isVisible());
            click(dialog->findChild<QToolButton*>(QStringLiteral("closeButton")));
            EXPECT_TRUE(testenv::waitUntil([&dialog] { return dialog.isNull(); }));
        }
    }
}

TEST(OpenSourceNoticesTest, EveryListedLicenceLoadsAndAMissingOneSaysWhy)
{
    QStringList paths;
    for (const OpenSourcePackage& package : openSourcePackages())
        paths << package.licensePath;
    for (const CoreComponent& component : coreComponents())
        paths << component.licensePath;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path.startsWith(QStringLiteral(":/assets/oss/")));
        EXPECT_GT(loadLicenseText(path).size(), 500);
    }
    EXPECT_THROW(loadLicenseText(QStringLiteral(":/assets/oss/missing.txt")), Error);
}

TEST(VersionLabelTest, TheVersionLineWaitsForThePackageInformationAndStaysAwayWhenItFails)
{
    Completer<PackageInfo> arriving;
    // The future is still open here: the label has to stay hidden until succeed() is called and
    // the events have run.
    VersionLabel label(arriving.future());
    testenv::drainEvents();
    EXPECT_TRUE(label.isHidden());
    arriving.succeed(PackageInfo{QStringLiteral("Kaliro"), QStringLiteral("kaliro"), QStringLiteral("1.2.3"), QStringLiteral("45")});
    testenv::drainEvents();
    EXPECT_FALSE(label.isHidden());
    // The third field of the package information gives 1.2.3 and the fourth gives the 45 in
    // brackets.
    EXPECT_EQ(label.text(), QStringLiteral("Version: 1.2.3 (45)"));

    VersionLabel failing(failedFuture<PackageInfo>(Error(QStringLiteral("no package"))));
    testenv::drainEvents();
    EXPECT_TRUE(failing.isHidden());
    EXPECT_TRUE(failing.text().isEmpty());
}

}  // namespace
}  // namespace kaliro::frame::testing
