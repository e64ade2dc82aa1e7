/*
 * Presses the account page's buttons with simulated mouse clicks and checks what the page shows
 * and which calls reach the in-memory back-end. A sign-in is put into the back-end, travels
 * through the repository and controller, and makes the page change from the sign-in choices to the
 * account details once events are drained. Deletion runs through a top-level dialog that is looked
 * up by object name, so deferred deletes are flushed before the next lookup. Failures are scripted
 * into the back-end before the click and read back from the recorded messages.
 */
#include "app/frame/account/tests/account_views_fixture.h"

#include "app/frame/account/views/account_details.h"
#include "app/frame/account/views/account_page.h"
#include "app/frame/account/views/delete_account_dialog.h"
#include "app/frame/account/views/elided_line.h"
#include "app/frame/account/views/login_page.h"

#include <QLabel>
#include <QPushButton>

namespace kaliro::frame::testing {
namespace {

using Call = FakeAuthBackend::Call;
// The page is a member here, so it is destroyed before the base fixture's controller, repository
// and back-end that its context was made from.
class AccountPageTest : public AccountViewsTest {
protected:
    // The embedded page, shown once Ann has signed in.
    AccountPage& signedInPage()
    {
        // The sign-in comes before the page is built, and the drain lets the change get through,
        // so the page starts out with a user already there.
        backend.signIn(QStringLiteral("ann@example.com"));
        testenv::drainEvents();
        m_page = std::make_unique<AccountPage>(context(), false, std::function<void()>());
        m_page->show();
        testenv::drainEvents();
        return *m_page;
    }

private:
    std::unique_ptr<AccountPage> m_page;
};

TEST_F(AccountPageTest, StandaloneHasTheAppBarEmbeddedNone)
{
    bool wentBack = false;
    AccountPage standalone(context(), true, [&wentBack] { wentBack = true; });
    auto* title = standalone.findChild<QLabel*>(QStringLiteral("appBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Account"));
    // click() asserts that the button is visible, and a child widget counts as visible only once
    // its window has been shown.
    standalone.show();
    click(standalone.findChild<QAbstractButton*>(QStringLiteral("backButton")));
    EXPECT_TRUE(wentBack);

    AccountPage embedded(context(), false, {});
    EXPECT_EQ(embedded.findChild<QLabel*>(QStringLiteral("appBarTitle")), nullptr);
}

TEST_F(AccountPageTest, FollowsTheSignedInUser)
{
    // Here the page exists before the sign-in, so it has to react to a change instead of reading
    // the user when it is built.
    AccountPage page(context(), false, {});
    page.resize(600, 400);
    page.show();
    EXPECT_FALSE(page.showsAccount());
    backend.signIn(QStringLiteral("ann@example.com"));
    testenv::drainEvents();
    ASSERT_TRUE(page.showsAccount());
    EXPECT_EQ(page.details()->email()->text(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(page.details()->deleteButton()->property("variant").toString(), QStringLiteral("error"));

    // click() drains events itself, so the sign-out has already reached the page when the next
    // lines look.
    click(page.details()->logoutButton());
    EXPECT_EQ(backend.callsOf(Call::signOut).size(), 1U);
    EXPECT_FALSE(page.showsAccount());
}

TEST_F(AccountPageTest, ALongAddressGivesUpItsMiddleAndKeepsItAsTooltip)
{
    const QString address = QStringLiteral("a.very.long.mailbox.name.that.goes.on.and.on@subdomain.example-provider.com");
    backend.signIn(address);
    testenv::drainEvents();
    AccountPage page(context(), false, {});
    page.resize(320, 400);
    page.show();
    testenv::drainEvents();
    ElidedLine* shown = page.details()->email();
    EXPECT_EQ(shown->fullText(), address);
    // U+2026 is the single ellipsis character. Together with the kept ".com" it shows that the cut
    // lies before the end of the address.
    EXPECT_TRUE(shown->text().contains(QChar(0x2026)));
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral(".com")));
    // The width is measured in the widget's own font and against the room inside its margins, so
    // the check holds whatever font the style sheet sets.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
    EXPECT_EQ(shown->toolTip(), address);
}

TEST_F(AccountPageTest, ConfirmedDeletionReturnsToTheSignInChoicesCancelKeepsTheAccount)
{
    AccountPage& page = signedInPage();
    ASSERT_TRUE(page.showsAccount());

    click(page.details()->deleteButton());
    auto* dialog = openDialog<DeleteAccountDialog>(QStringLiteral("deleteAccountDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("deleteAccountText"))->text(),
              QStringLiteral("Are you sure you want to delete your account? This action cannot be undone."));
    click(dialog->cancelButton());
    // The closed dialog may still await its deferred delete, which this carries out before the
    // lookup.
    deleteLaterWidgets();
    EXPECT_EQ(openDialog(QStringLiteral("deleteAccountDialog")), nullptr);
    EXPECT_TRUE(backend.callsOf(Call::invokeFunction).empty());
    EXPECT_TRUE(page.showsAccount());

    click(page.details()->deleteButton());
    // The first dialog may be gone after the flush, so the pointer is fetched anew and not reused.
    dialog = openDialog<DeleteAccountDialog>(QStringLiteral("deleteAccountDialog"));
    ASSERT_NE(dialog, nullptr);
    click(dialog->deleteButton());
    deleteLaterWidgets();
    EXPECT_EQ(openDialog(QStringLiteral("deleteAccountDialog")), nullptr);
    // The count covers the whole test: the cancelled round added no call, the confirmed one added
    // one.
    EXPECT_EQ(backend.callsOf(Call::invokeFunction).size(), 1U);
    EXPECT_FALSE(page.showsAccount());
    EXPECT_TRUE(notifier.bars().empty());
}

TEST_F(AccountPageTest, FailedDeletionAndSignOutAreShownAndDeletionKeepsTheUser)
{
    AccountPage& page = signedInPage();

    // The message expected below is put together from the status, the third argument and then the
    // second: 403, "Forbidden", "not allowed".
    backend.fail(Call::invokeFunction, std::make_exception_ptr(BackendFunctionError(403, QStringLiteral("not allowed"), QStringLiteral("Forbidden"))));
    click(page.details()->deleteButton());
    click(openDialog<DeleteAccountDialog>(QStringLiteral("deleteAccountDialog"))->deleteButton());
    testenv::drainEvents();
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Function failed with status 403: Forbidden not allowed")});
    EXPECT_TRUE(page.showsAccount());

    backend.fail(Call::signOut, QStringLiteral("connection refused"));
    click(page.details()->logoutButton());
    testenv::drainEvents();
    // The back-end's "connection refused" is replaced by a fixed text. last() is used because the
    // deletion's message came earlier.
    EXPECT_EQ(notifier.barTexts().last(), QStringLiteral("Log out failed"));
    // The local session went all the same.
    EXPECT_FALSE(page.showsAccount());
}

}  // namespace
}  // namespace kaliro::frame::testing
