/*
 * Runs each email login test twice, once with the form as a page on the navigator and once in a
 * modal dialog. open() sets the layout width that decides between the two, opens the form and
 * remembers the widget it stands in, and stillOpen() later tells whether that widget is still
 * there. The tests fill the fields, click, and compare the form's state with the recorded back-end
 * calls. Holding a back-end call freezes a request midway, so the busy state can be seen before
 * release() lets the answer in.
 */
#include "app/frame/account/tests/account_views_fixture.h"

#include "app/base/views/countdown_label.h"
#include "app/frame/account/email_login.h"
#include "app/frame/account/views/busy_button.h"
#include "app/frame/account/views/email_login_form.h"
#include "app/frame/account/views/outlined_field.h"
#include "app/frame/account/views/send_code_control.h"

#include <QLabel>
#include <QLineEdit>

namespace kaliro::frame::testing {
namespace {

using Call = FakeAuthBackend::Call;

// The form as a page on the narrow window's navigator or in the wide window's dialog.
class EmailLoginFormTest : public AccountViewsTest, public ::testing::WithParamInterface<bool> {
protected:
    bool standalone() const { return GetParam(); }

    EmailLoginForm* open()
    {
        // The width has to be set before openEmailLogin(), which chooses by it: 480 gives the
        // page, 1280 the dialog. The real window gets the same width so that the two agree.
        layout.width = standalone() ? 480 : 1280;
        m_window.resize(static_cast<int>(*layout.width), 720);
        m_window.show();
        openEmailLogin(repository, layout, &navigator, &m_window);
        testenv::drainEvents();
        if (standalone()) {
            // Fatal assertions need a function returning void, so this one uses EXPECT and covers
            // an empty list by hand, returning null for the caller to assert on.
            EXPECT_EQ(navigator.pages.size(), 1U);
            m_shownIn = navigator.pages.empty() ? nullptr : navigator.pages.front();
        } else {
            EXPECT_TRUE(navigator.pages.empty());
            m_shownIn = openDialog(QStringLiteral("emailLoginDialog"));
        }
        if (!m_shownIn)
            return nullptr;
        // The remembered widget may be the form itself or a container around it, so both are
        // tried.
        if (auto* form = qobject_cast<EmailLoginForm*>(m_shownIn.data()))
            return form;
        return m_shownIn->findChild<EmailLoginForm*>();
    }
    // Whether the page or the dialog the form was opened in is still there.
    bool stillOpen()
    {
        // The flush comes first because a closed widget may still await its deferred delete. A
        // deleted widget reads as null through the QPointer, and a hidden one counts as closed
        // too.
        deleteLaterWidgets();
        return m_shownIn && m_shownIn->isVisible();
    }
    static void type(OutlinedField* field, const QString& text)
    {
        // setText replaces what was there, so loops can reuse a field. It emits textChanged but
        // not textEdited, as typing would.
        field->edit()->setText(text);
    }

    QWidget m_window;
    // Turns null by itself when the page or dialog is deleted, so it can be tested after closing.
    QPointer<QWidget> m_shownIn;
};

TEST_P(EmailLoginFormTest, OpensAsPageOrDialogWithItsTitleBar)
{
    EmailLoginForm* form = open();
    ASSERT_NE(form, nullptr);
    auto* title = form->findChild<QLabel*>(QStringLiteral("appBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Login"));
    // The accessible name and modality are checked for the dialog only, since the page has no
    // dialog around it.
    if (!standalone()) {
        EXPECT_EQ(m_shownIn->accessibleName(), QStringLiteral("Login by Email"));
        EXPECT_TRUE(qobject_cast<QDialog*>(m_shownIn.data())->isModal());
    }
    EXPECT_EQ(form->loginButton()->height(), 50);
    // The back control closes what the form stands in.
    click(form->findChild<QAbstractButton*>(QStringLiteral("backButton")));
    EXPECT_FALSE(stillOpen());
    EXPECT_TRUE(navigator.pages.empty());
}

TEST_P(EmailLoginFormTest, SendWithAnInvalidAddressDoesNothing)
{
    EmailLoginForm* form = open();
    ASSERT_NE(form, nullptr);
    // An empty address, one without a dot after the "@", and one with a single letter after the
    // last dot.
    for (const QString& address : {QString(), QStringLiteral("ann@example"), QStringLiteral("ann@example.c")}) {
        type(form->emailField(), address);
        click(form->sendControl()->sendButton());
    }
    EXPECT_TRUE(backend.calls().empty());
    // A null countdown means that none was started, so the send button keeps its place.
    EXPECT_EQ(form->sendControl()->countdown(), nullptr);
    EXPECT_TRUE(form->sendControl()->sendButton()->isVisible());
}

TEST_P(EmailLoginFormTest, SendStartsTheCountdownAfterSuccessAndFailureAndItsEndOffersSendAgain)
{
    EmailLoginForm* form = open();
    ASSERT_NE(form, nullptr);
    type(form->emailField(), QStringLiteral("ann@example.com"));
    // Holding the request keeps it unanswered, which makes the busy button visible to the test.
    // The countdown must wait for the answer, not for the click.
    backend.hold(Call::signInWithOtp);
    click(form->sendControl()->sendButton());
    EXPECT_TRUE(form->sendControl()->sendButton()->busy());
    EXPECT_EQ(form->sendControl()->countdown(), nullptr);
    backend.release(Call::signInWithOtp);
    testenv::drainEvents();
    CountdownLabel* countdown = form->sendControl()->countdown();
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_EQ(countdown->text(), QStringLiteral("60s"));
    EXPECT_FALSE(form->sendControl()->sendButton()->isVisible());
    EXPECT_EQ(form->codeField()->error(), std::nullopt);

    // 60s down to 0s, then the tick that ends it.
    for (int second = 0; second <= 60; ++second)
        countdown->tick();
    testenv::drainEvents();
    EXPECT_EQ(form->sendControl()->countdown(), nullptr);
    ASSERT_TRUE(form->sendControl()->sendButton()->isVisible());
    EXPECT_FALSE(form->sendControl()->sendButton()->busy());

    // A failed send puts its text on the code field and starts the countdown all the same, so
    // another try has to wait just as after a success.
    backend.fail(Call::signInWithOtp, QStringLiteral("Email rate limit exceeded"));
    click(form->sendControl()->sendButton());
    EXPECT_EQ(form->codeField()->error(), QStringLiteral("Email rate limit exceeded"));
    ASSERT_NE(form->sendControl()->countdown(), nullptr);
    // One successful and one failed request: nothing was sent while the countdown ran or when it
    // ended.
    EXPECT_EQ(backend.callsOf(Call::signInWithOtp).size(), 2U);
}

TEST_P(EmailLoginFormTest, LoginWithAnInvalidCodeDoesNothing)
{
    EmailLoginForm* form = open();
    ASSERT_NE(form, nullptr);
    type(form->emailField(), QStringLiteral("ann@example.com"));
    // The address is valid here, so the code alone holds the login back; after the loop it is the
    // other way round.
    for (const QString& code : {QString(), QStringLiteral("12 34"), QStringLiteral("12a4")}) {
        type(form->codeField(), code);
        click(form->loginButton());
    }
    type(form->emailField(), QStringLiteral("ann@example.c"));
    type(form->codeField(), QStringLiteral("1234"));
    click(form->loginButton());
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_TRUE(stillOpen());
}

TEST_P(EmailLoginFormTest, ASuccessfulLoginClosesTheForm)
{
    EmailLoginForm* form = open();
    ASSERT_NE(form, nullptr);
    type(form->emailField(), QStringLiteral("ann@example.com"));
    type(form->codeField(), QStringLiteral("123456"));
    backend.hold(Call::verifyOtp);
    // No code was requested in this test: the login goes by what the two fields hold, not by an
    // earlier send.
    click(form->loginButton());
    EXPECT_TRUE(form->loginButton()->busy());
    // While busy the button drops its caption; the failure test below sees it come back.
    EXPECT_TRUE(form->loginButton()->text().isEmpty());
    backend.release(Call::verifyOtp);
    // stillOpen() drains and flushes by itself, so nothing is needed between the release and this
    // check.
    EXPECT_FALSE(stillOpen());
    EXPECT_TRUE(navigator.pages.empty());
    EXPECT_EQ(backend.callsOf(Call::verifyOtp).front().arguments,
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("123456")}));
    EXPECT_TRUE(notifier.bars().empty());
}

TEST_P(EmailLoginFormTest, AFailedLoginShowsItsTextForFourSecondsAndStaysOpen)
{
    EmailLoginForm* form = open();
    ASSERT_NE(form, nullptr);
    backend.fail(Call::verifyOtp, QStringLiteral("Token has expired or is invalid"));
    type(form->emailField(), QStringLiteral("ann@example.com"));
    type(form->codeField(), QStringLiteral("123456"));
    click(form->loginButton());
    // front() on an empty list is undefined, so the test must stop here if no message came.
    ASSERT_EQ(notifier.bars().size(), 1U);
    EXPECT_EQ(notifier.bars().front().text, QStringLiteral("Token has expired or is invalid"));
    EXPECT_EQ(notifier.bars().front().duration, std::chrono::milliseconds(4000));
    EXPECT_TRUE(stillOpen());
    // The button is usable again with its caption back, so the user can correct the code and
    // retry.
    EXPECT_FALSE(form->loginButton()->busy());
    EXPECT_EQ(form->loginButton()->text(), QStringLiteral("Login"));
}

// Bool() yields false and true, and the lambda turns them into the suffixes "Dialog" and "Page" in
// the test names.
INSTANTIATE_TEST_SUITE_P(PageAndDialog, EmailLoginFormTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Page" : "Dialog"; });

}  // namespace
}  // namespace kaliro::frame::testing
