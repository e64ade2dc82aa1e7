// Draws the account views offscreen, in English and Chinese, 480 wide (standalone pages)
// and 1280 wide (the page embedded, the forms in dialogs), light and dark: signed out
// (elevated: e-mail only; not elevated: all three), busy, the e-mail form as page and as
// dialog (empty, countdown running, error under the code, logging in), signed in with a
// normal and a very long address, and the deletion question; writes PNGs.
// Usage: account_screens <output directory>
#include "app/base/layout_model.h"
#include "app/base/localization.h"
#include "app/base/views/countdown_label.h"
#include "app/base/views/screenshot_tool.h"
#include "app/base/views/theme.h"
#include "app/frame/account/auth_controller.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/account/testing/fake_auth_backend.h"
#include "app/frame/account/views/account_details.h"
#include "app/frame/account/views/account_page.h"
#include "app/frame/account/views/busy_button.h"
#include "app/frame/account/views/email_login_form.h"
#include "app/frame/account/views/login_page.h"
#include "app/frame/account/views/outlined_field.h"
#include "app/frame/account/views/send_code_control.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/route_config.h"
#include "app/frame/settings/url_launcher.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>

namespace kaliro::frame {
namespace {

using testing::FakeAuthBackend;
using Call = FakeAuthBackend::Call;

// Nothing is opened while the pictures are drawn.
class NoBrowser final : public UrlLauncher {
public:
    void openUrl(const QUrl&) override {}
};

// One picture's world: the back-end in memory and the views' context over it.
struct Scene {
    // The order of the members matters: the repository refers to the back-end, the controller to
    // the repository and the router to the routes. Each is built after what it refers to and
    // destroyed before it.
    FakeAuthBackend backend;
    AuthRepository repository{backend};
    AuthController controller{repository};
    LayoutModel layout;
    RouteConfig routes;
    AppRouter router{routes};
    NoBrowser browser;

    // The context refers to this scene's members, so the scene must outlive the views built from
    // it. A scene has no app root, hence the navigator callback that gives null.
    AccountViewContext context(bool elevated)
    {
        return AccountViewContext{repository, controller, layout, [] { return nullptr; }, router, browser, elevated};
    }
};

// One combination of language, theme and window width. The two strings and the number end up in
// the file name.
struct Picture {
    QString language;
    QString theme;
    int width;
};

class Screens {
public:
    explicit Screens(QString outDir) : m_outDir(std::move(outDir)) {}

    bool save(QWidget& widget, const QString& stem, const Picture& picture)
    {
        settleBeforeGrab();
        // The stem "busy" in Chinese, dark, 480 wide becomes busy-zh-dark-480.png in the output
        // directory.
        const QString path =
            QStringLiteral("%1/%2-%3-%4-%5.png").arg(m_outDir, stem, picture.language, picture.theme).arg(picture.width);
        const bool saved = widget.grab().save(path);
        QTextStream(stdout) << (saved ? path : QStringLiteral("could not write ") + path) << Qt::endl;
        // One failed write leaves m_ok false for the rest of the run, while the pictures after it
        // are still drawn.
        m_ok &= saved;
        return saved;
    }
    bool ok() const { return m_ok; }

private:
    QString m_outDir;
    bool m_ok = true;
};

// The views open their dialogs themselves, so a dialog is found by its object name among the
// top-level widgets. Hidden ones are passed over, and the result is null if none matches.
QDialog* shownDialog(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->objectName() == objectName)
            return dialog;
    return nullptr;
}

// The account page in a window of the picture's width: standalone when narrow.
void drawAccountPage(Screens& screens, const Picture& picture, const QString& stem, bool elevated,
                     const std::function<void(Scene&, AccountPage&)>& prepare)
{
    // Declared before the window so that it is destroyed after it: the page, a child of the
    // window, still refers to the scene.
    Scene scene;
    QWidget window;
    window.resize(picture.width, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Of the two widths drawn, 480 gives a standalone page and 1280 an embedded one.
    auto* page = new AccountPage(scene.context(elevated), picture.width < 600, [] {}, &window);
    layout->addWidget(page);
    window.show();
    // Runs once the window is shown, so the page reacts to the changes as it would in use. An
    // empty function leaves the scene signed out.
    if (prepare)
        prepare(scene, *page);
    screens.save(window, stem, picture);
    // Present if `prepare` opened the deletion question. The "delete" stem then gives a second
    // file such as delete-dialog-en-light-480.png, and the dialog is deleted here so that the next
    // picture's search can't find it.
    if (QDialog* dialog = shownDialog(QStringLiteral("deleteAccountDialog"))) {
        screens.save(*dialog, stem + QStringLiteral("-dialog"), picture);
        delete dialog;
    }
}

// The e-mail form in one of its states: as a page when narrow, in its dialog when wide.
void drawEmailForm(Screens& screens, const Picture& picture, const QString& stem,
                   const std::function<void(Scene&, EmailLoginForm&)>& prepare)
{
    Scene scene;
    QWidget window;
    window.resize(picture.width, 720);
    if (picture.width < 600) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* form = new EmailLoginForm(scene.repository, true, [] {}, &window);
        layout->addWidget(form);
        window.show();
        prepare(scene, *form);
        screens.save(window, stem, picture);
        return;
    }
    window.show();
    // The layout model gets the picture's width before the form is opened, because openEmailLogin
    // is handed that model and a dialog is looked for right after.
    scene.layout.width = picture.width;
    openEmailLogin(scene.repository, scene.layout, nullptr, &window);
    QDialog* dialog = shownDialog(QStringLiteral("emailLoginDialog"));
    if (!dialog)
        return;
    prepare(scene, *dialog->findChild<EmailLoginForm*>());
    screens.save(*dialog, stem, picture);
    // Deleted while the scene still exists, since the form inside was built on its repository.
    delete dialog;
}

// setText replaces what the fields held, so an empty code leaves the code field empty.
void fill(EmailLoginForm& form, const QString& email, const QString& code)
{
    form.emailField()->edit()->setText(email);
    form.codeField()->edit()->setText(code);
}

// Ten stems for one combination: six of the account page and four of the e-mail form. The deletion
// dialog adds an eleventh file, so the eight combinations in run() give 88 files if each dialog
// opens.
void drawAll(Screens& screens, const Picture& picture)
{
    drawAccountPage(screens, picture, QStringLiteral("signed-out-elevated"), true, {});
    drawAccountPage(screens, picture, QStringLiteral("signed-out"), false, {});
    drawAccountPage(screens, picture, QStringLiteral("busy"), false, [](Scene& scene, AccountPage& page) {
        // The call is held before the click, so the sign-in is still waiting for its answer when
        // the picture is taken.
        scene.backend.hold(Call::signInWithOAuth);
        page.loginPage()->googleButton()->click();
    });
    drawAccountPage(screens, picture, QStringLiteral("signed-in"), false, [](Scene& scene, AccountPage&) {
        scene.backend.signIn(QStringLiteral("ann.lee@example.com"));
    });
    drawAccountPage(screens, picture, QStringLiteral("signed-in-long"), false, [](Scene& scene, AccountPage&) {
        scene.backend.signIn(QStringLiteral("a.very.long.mailbox.name.that.goes.on.and.on.and.on@subdomain.example-provider.com"));
    });
    drawAccountPage(screens, picture, QStringLiteral("delete"), false, [](Scene& scene, AccountPage& page) {
        scene.backend.signIn(QStringLiteral("ann.lee@example.com"));
        // The sign-in has to reach the page before its details and their delete button can be
        // used.
        settleBeforeGrab();
        page.details()->deleteButton()->click();
    });

    drawEmailForm(screens, picture, QStringLiteral("email-empty"), [](Scene&, EmailLoginForm&) {});
    drawEmailForm(screens, picture, QStringLiteral("email-countdown"), [](Scene&, EmailLoginForm& form) {
        fill(form, QStringLiteral("ann.lee@example.com"), QString());
        form.sendControl()->sendButton()->click();
        settleBeforeGrab();
        // The label exists once the send has led to showState(true, ...), hence the settling above
        // and the null check. Ticking three times by hand shows a count under way without waiting
        // for real seconds.
        if (CountdownLabel* countdown = form.sendControl()->countdown())
            for (int second = 0; second < 3; ++second)
                countdown->tick();
    });
    drawEmailForm(screens, picture, QStringLiteral("email-error"), [](Scene& scene, EmailLoginForm& form) {
        // Set before the click, so that the send already meets the failure and its message appears
        // under the code.
        scene.backend.fail(Call::signInWithOtp, QStringLiteral("Email rate limit exceeded, please try again later"));
        fill(form, QStringLiteral("ann.lee@example.com"), QString());
        form.sendControl()->sendButton()->click();
    });
    drawEmailForm(screens, picture, QStringLiteral("email-logging-in"), [](Scene& scene, EmailLoginForm& form) {
        // With the verification held, the form stays in its logging-in state for the picture.
        scene.backend.hold(Call::verifyOtp);
        fill(form, QStringLiteral("ann.lee@example.com"), QStringLiteral("482913"));
        form.loginButton()->click();
    });
}

int run(const QString& outDir)
{
    Screens screens(outDir);
    for (const Language language : {Language::english, Language::chinese})
        for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark})
            for (const int width : {480, 1280}) {
                // Language and theme are app-wide, so both are set before this round's widgets are
                // built. themeFor takes the language too, so the theme is applied again when the
                // language changes.
                setCurrentLocalizations(AppLocalizations{language});
                applyTheme(themeFor(theme, language));
                drawAll(screens, Picture{language == Language::english ? QStringLiteral("en") : QStringLiteral("zh"),
                                         theme == ThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark"), width});
            }
    // The exit code is 1 if at least one picture could not be written, even when the later ones
    // were.
    return screens.ok() ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "account_screens", kaliro::frame::run);
}
