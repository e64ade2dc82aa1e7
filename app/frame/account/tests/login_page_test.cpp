/*
 * Checks the sign-in choices: which buttons are offered, how a browser sign-in shows its progress
 * and failure, where the consent links lead and in what form the email login opens. Clicks go
 * through the fixture, and their effects are read from the back-end's calls, the recorded links,
 * pages and messages, and the router's location. The choice between page and dialog follows the
 * layout model, and a sign-in put into the back-end reaches the page once events are drained.
 */
#include "app/frame/account/tests/account_views_fixture.h"

#include "app/base/localization.h"
#include "app/frame/account/views/email_login_form.h"
#include "app/frame/account/views/login_page.h"
#include "app/frame/settings/maker_links.h"

#include <QLabel>
#include <QPushButton>

namespace kaliro::frame::testing {
namespace {

using Call = FakeAuthBackend::Call;
using LoginPageTest = AccountViewsTest;

TEST_F(LoginPageTest, AnElevatedProcessOffersOnlyTheEmailCode)
{
    // Each round builds its own page, as the flag is part of the context given at construction.
    // The trace names the round in a failure.
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated);
        LoginPage page(context(elevated));
        page.show();
        ASSERT_NE(page.emailButton(), nullptr);
        EXPECT_EQ(page.emailButton()->text(), QStringLiteral("Email"));
        // The size has to hold with the application's style sheet in force, which the fixture
        // applies.
        EXPECT_EQ(page.emailButton()->size(), QSize(270, 50));
        // A provider that is not offered has no button at all, so its accessor returns null in the
        // elevated round.
        EXPECT_EQ(page.googleButton() != nullptr, !elevated);
        EXPECT_EQ(page.microsoftButton() != nullptr, !elevated);
        if (!elevated) {
            EXPECT_EQ(page.googleButton()->text(), QStringLiteral("Google"));
            EXPECT_FALSE(page.googleButton()->icon().isNull());
            EXPECT_EQ(page.microsoftButton()->text(), QStringLiteral("Microsoft"));
            EXPECT_FALSE(page.microsoftButton()->icon().isNull());
        }
    }
}

TEST_F(LoginPageTest, BusyWhileTheBrowserSignInStartsAndAFailureIsShown)
{
    LoginPage page(context());
    page.show();
    // The held call keeps the page busy. It ends when the request is answered, not when somebody
    // is signed in: nobody is at this point, and no message appears.
    backend.hold(Call::signInWithOAuth);
    click(page.googleButton());
    EXPECT_TRUE(page.showsBusy());
    backend.release(Call::signInWithOAuth);
    testenv::drainEvents();
    EXPECT_FALSE(page.showsBusy());
    EXPECT_TRUE(notifier.bars().empty());

    // The failure is set only now, so it meets the Microsoft click and leaves the Google one above
    // successful.
    backend.fail(Call::signInWithOAuth, QStringLiteral("No browser to open the sign-in"));
    click(page.microsoftButton());
    EXPECT_FALSE(page.showsBusy());
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("No browser to open the sign-in")});
    const std::vector<FakeAuthBackend::Recorded> calls = backend.callsOf(Call::signInWithOAuth);
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].arguments.front(), QStringLiteral("google"));
    EXPECT_EQ(calls[1].arguments.front(), QStringLiteral("azure"));
}

TEST_F(LoginPageTest, ConsentLinksOpenTheTermsAndThePrivacyPolicy)
{
    // Each language checks its own texts but follows just one link: English the terms, Chinese the
    // privacy policy. Together that gives the two opened links expected at the end.
    for (const Language language : {Language::english, Language::chinese}) {
        // The language is set before the page is built, so the consent text is made in it.
        setCurrentLocalizations(AppLocalizations{language});
        LoginPage page(context());
        const QString text = page.consent()->text();
        if (language == Language::english) {
            EXPECT_TRUE(text.contains(QStringLiteral("By logging in, you agree to the ")));
            EXPECT_TRUE(text.contains(QStringLiteral(">Term of Service</a>")));
            EXPECT_TRUE(text.contains(QStringLiteral(">Privacy Policy</a>")));
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("登录即表示您同意")));
            EXPECT_TRUE(text.contains(QStringLiteral(">用户协议</a>")));
            EXPECT_TRUE(text.contains(QStringLiteral(">隐私政策</a>")));
        }
        // The label hands over the link it shows.
        const QString path = language == Language::english ? QStringLiteral("/terms") : QStringLiteral("/privacy");
        // The label holds the address as encoded text, so the expected one is encoded the same way
        // before it is searched for.
        const QString href = makerLinks().page(path).toString(QUrl::FullyEncoded);
        ASSERT_TRUE(text.contains(QStringLiteral("href=\"%1\"").arg(href)));
        // Emitting the signal stands in for a click, which would need the link's position inside
        // the label's text.
        emit page.consent()->linkActivated(href);
    }
    // The current language is shared by the whole process, so English is put back for the tests
    // that follow.
    setCurrentLocalizations(AppLocalizations{Language::english});
    EXPECT_EQ(links.opened, (std::vector<QUrl>{makerLinks().page(QStringLiteral("/terms")), makerLinks().page(QStringLiteral("/privacy"))}));
}

TEST_F(LoginPageTest, EmailOpensAPageOnNarrowWindowsAndADialogOnWideOnes)
{
    QWidget window;
    // The real window stays 1280 wide throughout and only layout.width changes below, which shows
    // that the model decides, not the window's size.
    window.resize(1280, 720);
    auto* page = new LoginPage(context(), &window);
    window.show();
    layout.width = 480;
    click(page->emailButton());
    ASSERT_EQ(navigator.pages.size(), 1U);
    EXPECT_NE(qobject_cast<EmailLoginForm*>(navigator.pages.front()), nullptr);
    EXPECT_EQ(openDialog(QStringLiteral("emailLoginDialog")), nullptr);

    layout.width = 1280;
    click(page->emailButton());
    // Still the one page from the narrow click: the wide one opened a dialog and pushed nothing.
    EXPECT_EQ(navigator.pages.size(), 1U);
    EXPECT_NE(openDialog(QStringLiteral("emailLoginDialog")), nullptr);
}

TEST_F(LoginPageTest, ASignInSaysSoAndLeadsToTheAccountRoute)
{
    LoginPage page(context());
    page.show();
    testenv::drainEvents();
    // The starting point is checked first, so the location and the success text seen later can
    // only come from the sign-in.
    EXPECT_EQ(router.state().location, QStringLiteral("/node"));
    EXPECT_FALSE(page.showsSuccess());
    backend.signIn(QStringLiteral("ann@example.com"));
    testenv::drainEvents();
    EXPECT_TRUE(page.showsSuccess());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("loginSuccess"))->text(), QStringLiteral("Login Success"));
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/account"));
}

}  // namespace
}  // namespace kaliro::frame::testing
