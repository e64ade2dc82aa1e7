/*
 * Signs in by email through the whole settings shell, once on a narrow and once on a wide window.
 * openAccount() opens the root, installs a factory that builds the account page over the in-memory
 * back-end, and then goes to the account route. From there the test opens the form from the
 * account page, fills it in and submits it. The form must then be gone, with the same account page
 * showing the address or account and the route unchanged.
 */
#include "app/frame/account/auth_controller.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/account/testing/fake_auth_backend.h"
#include "app/frame/account/views/account_details.h"
#include "app/frame/account/views/account_page.h"
#include "app/frame/account/views/busy_button.h"
#include "app/frame/account/views/elided_line.h"
#include "app/frame/account/views/email_login_form.h"
#include "app/frame/account/views/login_page.h"
#include "app/frame/account/views/outlined_field.h"
#include "app/frame/settings/tests/settings_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace kaliro::frame::testing {
namespace {

// The real root, router and settings pages, with the account page over the back-end in memory.
class NarrowSignInTest : public SettingsTest {
protected:
    void openAccount(int width)
    {
        openRoot(width, QStringLiteral("/node"));
        // The factory is put in after the root is opened, since it reads the layout and outlet
        // from root, and before go(), which leads to the page it builds.
        services->accountPage = [this](const SettingsPlace& place, QWidget* parent) -> QWidget* {
            // The final false marks the process as not elevated. The navigator is looked up
            // through root when it is called for, not stored here.
            const AccountViewContext context{repository, controller, root->state().layoutModel(),
                [this]() -> PageNavigator* { return &root->routerOutlet(); }, router, urls, false};
            return new AccountPage(context, place.standalone, place.back, parent);
        };
        go(QStringLiteral("/setting/account"));
    }

    FakeAuthBackend backend;
    AuthRepository repository{backend};
    AuthController controller{repository};
};

TEST_F(NarrowSignInTest, AfterAnEmailSignInTheFormPageClosesAndTheAccountPageShowsTheAddress)
{
    // At 480 the form opens as a page of its own, which shownAs() finds in place of the account
    // page.
    openAccount(480);
    auto* account = shownAs<AccountPage>();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(appBarTitle(account), QStringLiteral("Account"));
    click(account->loginPage()->emailButton());
    auto* form = shownAs<EmailLoginForm>();
    ASSERT_NE(form, nullptr);

    form->emailField()->edit()->setText(QStringLiteral("ann@example.com"));
    form->codeField()->edit()->setText(QStringLiteral("123456"));
    click(form->loginButton());
    testenv::drainEvents();
    // The form page may be waiting for its deferred delete, so that is carried out before asking
    // which page is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(router.state().location, QStringLiteral("/setting/account"));
    // The very same object has to reappear: the account page stayed alive under the form and was
    // not built anew.
    ASSERT_EQ(shownAs<AccountPage>(), account);
    EXPECT_TRUE(account->showsAccount());
    EXPECT_EQ(account->details()->email()->fullText(), QStringLiteral("ann@example.com"));
}

TEST_F(NarrowSignInTest, OnAWideWindowTheFormIsADialogAndTheSplitPageShowsTheAccount)
{
    openAccount(1000);
    // On the wide split page the account page is only a part of what is shown, so it is searched
    // for below the root.
    auto* account = root->findChild<AccountPage*>();
    ASSERT_NE(account, nullptr);
    click(account->loginPage()->emailButton());
    // A QPointer, because the test goes on to check that the dialog was really deleted and not
    // merely hidden.
    QPointer<QWidget> dialog;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("emailLoginDialog") && widget->isVisible())
            dialog = widget;
    ASSERT_NE(dialog, nullptr);
    auto* form = dialog->findChild<EmailLoginForm*>();
    form->emailField()->edit()->setText(QStringLiteral("ann@example.com"));
    form->codeField()->edit()->setText(QStringLiteral("123456"));
    click(form->loginButton());
    // Carries out the dialog's deferred delete, which is what turns the pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(account->showsAccount());
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/account"));
}

}  // namespace
}  // namespace kaliro::frame::testing
