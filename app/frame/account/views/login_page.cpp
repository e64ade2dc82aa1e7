/*
 * Shows one of three stacked pages: the sign-in choices, a spinner, or the success line. Two
 * inputs decide which: LoginChoices' busy flag and the auth state, and both end in showPage().
 * showAuth() also detects a new sign-in and sends the router to the account's route. The e-mail
 * choice opens its own form, while the browser choices call LoginChoices directly.
 */
#include "app/frame/account/views/login_page.h"

#include "app/base/localization.h"
#include "app/frame/account/auth_controller.h"
#include "app/frame/account/consent_text.h"
#include "app/frame/account/login_choices.h"
#include "app/frame/account/views/email_login_form.h"
#include "app/frame/router/app_router.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/themed_icon.h"
#include "app/base/views/busy_spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

constexpr int kButtonWidth = 270;
constexpr int kButtonHeight = 50;
constexpr int kImageSize = 24;

// The consent line as rich text: our own words, the two names links to the web site.
QString consentHtml(Language language)
{
    // Every part is escaped because the label renders rich text; a "<" or "&" in the wording would
    // otherwise be read as markup.
    QString html;
    for (const ConsentPart& part : consentParts(language)) {
        const QString text = part.text.toHtmlEscaped();
        // The address is percent-encoded for the URL and then escaped for the attribute. Both
        // values go into one arg() call, which substitutes in a single pass: with chained calls an
        // encoded space, "%20", inside the address could be taken for a placeholder.
        html += part.link ? QStringLiteral("<a href=\"%1\">%2</a>").arg(part.link->toString(QUrl::FullyEncoded).toHtmlEscaped(), text)
                          : text;
    }
    return html;
}

// One sign-in choice, 270 by 50. The size is given through the hints: the theme's style
// sheet sets every push button's minimum height whenever it polishes one, which would
// undo a fixed size set on the widget.
class ChoiceButton final : public QPushButton {
public:
    explicit ChoiceButton(QWidget* parent) : QPushButton(parent)
    {
        // With a fixed policy the layout uses sizeHint() exactly, neither stretching nor squeezing
        // the button.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setIconSize(QSize(kImageSize, kImageSize));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {kButtonWidth, kButtonHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Returns a new page under `parent` with `content` in its middle. Adding the row to the page's
// layout makes the page the parent of `content`, so callers may pass a widget that has none.
QWidget* centred(QWidget* content, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    // Stretches rather than an alignment: an aligned item gets its plain size hint, which
    // leaves a wrapping line too little height.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content);
    row->addStretch(1);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

}  // namespace

// The context is copied, but its reference members still point to the caller's objects, which must
// outlive this page. m_context and m_browser are initialised before the body runs, as choices()
// uses both.
LoginPage::LoginPage(const AccountViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_browser(new LoginChoices(context.repository, this)), m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("loginPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_spinnerPage = centred(new BusySpinner(36), m_stack);
    m_stack->addWidget(m_spinnerPage);
    m_choicesPage = centred(choices(), m_stack);
    m_stack->addWidget(m_choicesPage);
    auto* success = new QLabel(m_stack);
    success->setObjectName(QStringLiteral("loginSuccess"));
    success->setProperty("textStyle", QStringLiteral("title"));
    (new LocalizedTexts(success))->set(success, QStringLiteral("Login Success"), QStringLiteral("登录成功"));
    m_successPage = centred(success, m_stack);
    m_stack->addWidget(m_successPage);

    connect(m_browser, &LoginChoices::busyChanged, this, &LoginPage::showPage);
    m_authStates = m_context.controller.stateStream().subscribe(this, [this](const AuthState& state) { showAuth(state); });
    // Remembers the state the page starts with, so that showAuth() doesn't take the same state,
    // reported again, for a new sign-in and navigate.
    m_auth = m_context.controller.state();
    showPage();
}

// Builds the column without a parent, since centred() adopts it, and sets the button and consent
// members on the way. LocalizedTexts belongs to the column and goes with it.
QWidget* LoginPage::choices()
{
    auto* column = new QWidget;
    // Wide enough for the buttons and a consent line of a few words; the line wraps
    // within it, so the column's height follows its width.
    column->setFixedWidth(kButtonWidth + 60);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* texts = new LocalizedTexts(column);

    auto* title = new QLabel(column);
    title->setProperty("textStyle", QStringLiteral("title"));
    texts->set(title, QStringLiteral("Login"), QStringLiteral("登录"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    m_email = choiceButton("emailLoginButton", column);
    setThemedIcon(m_email, QStringLiteral("account/mail"), QPalette::ButtonText, kImageSize);
    texts->set(m_email, QStringLiteral("Email"), QStringLiteral("邮箱"));
    // The navigator is asked for at the click, not at construction, because it is null until the
    // root exists. An empty function counts as no navigator, and openEmailLogin() then uses a
    // dialog over this window.
    connect(m_email, &QPushButton::clicked, this, [this] {
        openEmailLogin(m_context.repository, m_context.layout, m_context.rootNavigator ? m_context.rootNavigator() : nullptr,
                       window());
    });
    layout->addWidget(m_email, 0, Qt::AlignHCenter);

    // An elevated process would open the browser elevated too: only the e-mail code then.
    layout->addSpacing(10);
    // When elevated, m_google and m_microsoft stay null, so users of their accessors must check.
    // The spacings then add up to 10 + 5 = 15 between the e-mail button and the consent line;
    // otherwise that line follows the Microsoft button by 5.
    if (!m_context.runningAsAdmin) {
        m_google = browserChoice("googleLoginButton", QStringLiteral("google.png"), {QStringLiteral("Google"), QStringLiteral("谷歌")},
                                 &LoginChoices::signInWithGoogle, texts, column);
        layout->addWidget(m_google, 0, Qt::AlignHCenter);
        layout->addSpacing(10);
        m_microsoft = browserChoice("microsoftLoginButton", QStringLiteral("microsoft_logo.png"),
                                    {QStringLiteral("Microsoft"), QStringLiteral("微软")}, &LoginChoices::signInWithMicrosoft, texts, column);
        layout->addWidget(m_microsoft, 0, Qt::AlignHCenter);
    }

    layout->addSpacing(5);
    m_consent = new QLabel(column);
    m_consent->setObjectName(QStringLiteral("consent"));
    m_consent->setProperty("textStyle", QStringLiteral("small"));
    m_consent->setTextFormat(Qt::RichText);
    m_consent->setWordWrap(true);
    m_consent->setAlignment(Qt::AlignHCenter);
    // Makes the links usable by mouse and keyboard without making the text selectable. The label
    // doesn't open links itself, so each one arrives through linkActivated and goes to the
    // UrlLauncher.
    m_consent->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    texts->add([this] {
        // Without a current localization the line is left empty instead of falling back to some
        // language.
        const std::optional<AppLocalizations> localizations = currentLocalizations();
        m_consent->setText(localizations ? consentHtml(localizations->language) : QString());
    });
    UrlLauncher& urls = m_context.urls;
    connect(m_consent, &QLabel::linkActivated, this, [&urls](const QString& link) { urls.openUrl(QUrl(link)); });
    layout->addWidget(m_consent);
    layout->addSpacing(5);
    return column;
}

// `signIn` is connected directly to m_browser, so a click bypasses this page; it learns of the
// start through busyChanged. The image is used as it is, whereas the mail icon takes its colour
// from the palette.
QPushButton* LoginPage::browserChoice(const char* objectName, const QString& image, const std::pair<QString, QString>& text,
                                      void (LoginChoices::*signIn)(), LocalizedTexts* texts, QWidget* parent)
{
    QPushButton* button = choiceButton(objectName, parent);
    button->setIcon(QIcon(QStringLiteral(":/assets/icons/") + image));
    texts->set(button, text.first, text.second);
    connect(button, &QPushButton::clicked, m_browser, signIn);
    return button;
}

QPushButton* LoginPage::choiceButton(const char* objectName, QWidget* parent)
{
    auto* button = new ChoiceButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

void LoginPage::showAuth(const AuthState& state)
{
    // Has to be worked out before m_auth is overwritten. No user to a user counts as a sign-in,
    // the same state repeated does not, and a state without a user just brings the choices back.
    const bool signedIn = state.user && state != m_auth;
    m_auth = state;
    showPage();
    // Navigation comes last, when m_auth and the visible page already reflect the new state.
    if (signedIn)
        m_context.router.go(QStringLiteral("/setting/account"));
}

// A signed-in user outranks the busy flag: the success line shows even if LoginChoices is still
// busy. Without a user, busy selects the spinner and idle the choices.
void LoginPage::showPage()
{
    if (m_auth && m_auth->user)
        m_stack->setCurrentWidget(m_successPage);
    else
        m_stack->setCurrentWidget(m_browser->busy() ? m_spinnerPage : m_choicesPage);
}

bool LoginPage::showsBusy() const
{
    return m_stack->currentWidget() == m_spinnerPage;
}

bool LoginPage::showsSuccess() const
{
    return m_stack->currentWidget() == m_successPage;
}

}  // namespace kaliro::frame
