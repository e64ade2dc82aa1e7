/*
 * Connects the e-mail sign-in's widgets to an EmailLogin model and opens the form as a page or a
 * dialog. Clicks pass the fields' texts to the model; its stateChanged signal leads back to
 * showState(), which updates the controls. On loggedIn the form runs the `close` it was given, so
 * it needn't know what contains it.
 */
#include "app/frame/account/views/email_login_form.h"

#include "app/base/layout_model.h"
#include "app/base/localization.h"
#include "app/base/views/form_dialog.h"
#include "app/frame/account/email_login.h"
#include "app/frame/account/views/busy_button.h"
#include "app/frame/account/views/outlined_field.h"
#include "app/frame/account/views/send_code_control.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/settings_page_app_bar.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace kaliro::frame {
namespace {

const std::pair<QString, QString> kTitle{QStringLiteral("Login"), QStringLiteral("登录")};

}  // namespace

EmailLoginForm::EmailLoginForm(AuthRepository& repository, bool standalone, std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_model(new EmailLogin(repository, this)),
      m_email(new OutlinedField(this)),
      m_code(new OutlinedField(this)),
      m_send(new SendCodeControl(this)),
      m_login(new BusyButton("filled", 20, 50, this))
{
    setObjectName(QStringLiteral("emailLoginForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The app bar gets its own copy of `close`; another copy is kept for loggedIn below.
    outer->addWidget(settingsPageAppBar(kTitle, close, this));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    outer->addLayout(column);

    auto* texts = new LocalizedTexts(this);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    texts->set(m_email->label(), QStringLiteral("Email"), QStringLiteral("邮箱"));
    column->addWidget(m_email);
    column->addSpacing(10);
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setTrailing(m_send);
    texts->set(m_code->label(), QStringLiteral("Verification Code"), QStringLiteral("验证码"));
    column->addWidget(m_code);
    column->addSpacing(20);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Goes through setLabel() rather than setText(): if this runs during a login, the label is
    // stored and doesn't appear beside the spinner.
    texts->add([this] { m_login->setLabel(tr2(QStringLiteral("Login"), QStringLiteral("登录"))); });
    column->addWidget(m_login);
    // Standalone the page is the window's height: the column stays at its top.
    if (standalone)
        outer->addStretch(1);

    connect(m_send, &SendCodeControl::sendClicked, m_model, [this] { m_model->send(m_email->edit()->text()); });
    connect(m_send, &SendCodeControl::countdownFinished, m_model, &EmailLogin::countdownFinished);
    // Shared by the button and by Enter in the code field; the texts are read when it runs, not
    // when it is connected.
    const auto login = [this] { m_model->login(m_email->edit()->text(), m_code->edit()->text()); };
    connect(m_login, &QPushButton::clicked, m_model, login);
    connect(m_code->edit(), &QLineEdit::returnPressed, m_model, login);
    connect(m_model, &EmailLogin::stateChanged, this, &EmailLoginForm::showState);
    connect(m_model, &EmailLogin::loggedIn, this, [close] {
        if (close)
            close();
    });
    // Brings the controls in line with the model's starting state, before any stateChanged.
    showState();
}

// Applies the whole state each time instead of tracking what changed; setBusy() ignores a repeated
// value. The state's single error text is shown at the code field.
void EmailLoginForm::showState()
{
    const EmailLoginState& state = m_model->state();
    m_send->showState(state.codeSent, state.sending);
    m_code->setError(state.errorText);
    m_login->setBusy(state.loggingIn);
}

void openEmailLogin(AuthRepository& repository, const LayoutModel& layout, PageNavigator* navigator, QWidget* window)
{
    // A page needs a navigator. With one, a narrow window or a null `window` gives the page; a
    // wide window gives the dialog. Without a navigator it is the dialog in every case, parentless
    // if `window` is null too.
    if (navigator && (isNarrowWindow(layout) || !window)) {
        // The close callback is needed to construct the page it must remove, so it holds a shared
        // slot that is filled in afterwards. The QPointer in it turns null when the page is
        // destroyed, which makes a late call do nothing.
        auto self = std::make_shared<QPointer<QWidget>>();
        auto* page = new EmailLoginForm(repository, true, [navigator, self] {
            if (*self)
                navigator->removePage(*self);
        });
        *self = page;
        navigator->pushPage(page);
        return;
    }
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("emailLoginDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = tr2(QStringLiteral("Login by Email"), QStringLiteral("邮箱登录"));
    dialog->setWindowTitle(name);
    dialog->setAccessibleName(name);
    auto* frame = new QVBoxLayout(dialog);
    frame->setContentsMargins(12, 8, 12, 12);
    // The form is the dialog's child, so the captured pointer is valid as long as the form can
    // call it. With WA_DeleteOnClose, Qt defers the deletion, so closing from inside the form's
    // own signal handler doesn't destroy it midway.
    auto* form = new EmailLoginForm(repository, false, [dialog] { dialog->close(); }, dialog);
    form->setMinimumWidth(380);
    frame->addWidget(form);
    // Keeps the dialog at its content's size, so it follows the form when that grows or shrinks.
    // The form's minimum of 380 plus margins of 12 on each side makes it at least 404 wide.
    frame->setSizeConstraint(QLayout::SetFixedSize);
    // Modal to the window; only its back control, Escape or a sign-in close it.
    dialog->open();
}

}  // namespace kaliro::frame
