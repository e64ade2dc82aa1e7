/*
 * Edits one server's name, address and login, and turns the fields into the input for saving it.
 * openServerForm() puts an SshServerForm into a dialog; for an existing server the form reads the
 * stored secret asynchronously and shows a spinner meanwhile. The form and its SshKeySourceForm
 * share one ServerAuthSecret: the inner form holds a reference and writes the key choice straight
 * into it, then buildInput() adds the other fields and copies it out. A loaded secret must be in
 * place before choose() picks the key page, because choose() reads it and clears parts of it.
 */
#include "app/servers/views/ssh_server_form.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/busy_spinner.h"
#include "app/base/views/theme_icons.h"
#include "app/base/views/toggle_switch.h"
#include "app/routing/rules/address_validation.h"
#include "app/routing/rules/domain_validation.h"
#include "app/secrets/secret_store.h"
#include "app/servers/server_calls.h"
#include "app/servers/views/form_fields.h"
#include "app/servers/views/server_card.h"
#include "app/servers/views/server_view_context.h"

#include <QComboBox>
#include "app/base/views/choice_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace kaliro::servers {

namespace {

QString fieldRequired() { return tr2(QStringLiteral("Field Required"), QStringLiteral("此项不能为空")); }

ChoiceChip* segment(const QString& text, const char* name, QWidget* parent)
{
    auto* chip = new ChoiceChip(text, parent);
    chip->setObjectName(QLatin1String(name));
    return chip;
}

}  // namespace

QString hostKeyNote()
{
    return tr2(
        QStringLiteral("If not filled, the key the server sends on the first connection is shown for you to accept, then used on the "
                       "future connections."),
        QStringLiteral("如果省略,服务器第一次连接时发来的公钥会先请您确认,此后的连接都会使用这个公钥"));
}

SshKeySourceForm::SshKeySourceForm(ServerAuthSecret& secret, KeyFilePicker* picker, QWidget* parent)
    : QWidget(parent), m_secret(secret), m_picker(picker)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    m_contentChoice = segment(tr2(QStringLiteral("Add SSH Key"), QStringLiteral("添加SSH密钥")), "keyContent", this);
    m_globalChoice = segment(tr2(QStringLiteral("Use Added SSH Key"), QStringLiteral("使用已有SSH密钥")), "keyGlobal", this);
    segments->addWidget(m_contentChoice);
    segments->addWidget(m_globalChoice);
    segments->addStretch();
    column->addLayout(segments);

    m_pages = new QStackedWidget(this);
    auto* content = new QWidget(m_pages);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(8);
    m_key = new FormField(tr2(QStringLiteral("SSH Key"), QStringLiteral("SSH密钥")), newMultiLineEdit(QStringLiteral("sshKey")), content);
    contentColumn->addWidget(m_key);
    auto* pick = new QPushButton(themedIcon(QStringLiteral("servers/file"), palette().color(QPalette::ButtonText), 16),
                                 tr2(QStringLiteral("Select From File"), QStringLiteral("从文件中选择")), content);
    pick->setObjectName(QStringLiteral("pickKeyFile"));
    connect(pick, &QPushButton::clicked, this, &SshKeySourceForm::pickKeyFile);
    contentColumn->addWidget(pick, 0, Qt::AlignLeft);
    m_passphrase = new FormField(tr2(QStringLiteral("Key Passphrase"), QStringLiteral("密钥密码")),
                                 newLineEdit(QStringLiteral("passphrase"), true), content);
    contentColumn->addWidget(m_passphrase);
    m_pages->addWidget(content);

    auto* global = new QWidget(m_pages);
    auto* globalColumn = new QVBoxLayout(global);
    globalColumn->setContentsMargins(0, 0, 0, 0);
    m_shared = new QComboBox(global);
    m_shared->setObjectName(QStringLiteral("sharedKey"));
    m_shared->setFixedWidth(200);
    globalColumn->addWidget(m_shared, 0, Qt::AlignLeft);
    globalColumn->addStretch();
    m_pages->addWidget(global);
    column->addWidget(m_pages);
    // activated fires only when the user picks an entry, so filling the list or selecting an entry
    // from code does not overwrite the name in the secret.
    connect(m_shared, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_secret.globalSshKeyName = m_shared->itemText(index);
    });

    m_key->setText(m_secret.sshKey.value_or(QString()));
    m_passphrase->setText(m_secret.passphrase.value_or(QString()));
    // A key text or path wins over a shared name. With no text, no path and the name "work" the
    // shared page opens; with the text "abc" and the name "work" the content page does. An empty
    // secret also starts on the content page.
    HowToGetSshKey start = HowToGetSshKey::content;
    if (m_secret.sshKey.value_or(QString()).isEmpty() && m_secret.sshKeyPath.value_or(QString()).isEmpty() &&
        !m_secret.globalSshKeyName.value_or(QString()).isEmpty())
        start = HowToGetSshKey::global;
    // The page is set by hand here because choose() would also clear parts of the secret, and
    // merely opening the form must not do that.
    m_how = start;
    m_contentChoice->setSelected(start == HowToGetSshKey::content);
    m_globalChoice->setSelected(start == HowToGetSshKey::global);
    m_pages->setCurrentIndex(start == HowToGetSshKey::content ? 0 : 1);
    connect(m_contentChoice, &QPushButton::clicked, this, [this] { choose(HowToGetSshKey::content); });
    connect(m_globalChoice, &QPushButton::clicked, this, [this] { choose(HowToGetSshKey::global); });
}

// The list may arrive before or after the secret. Either order works: this selects from the name
// in the secret, and choose() selects again from the list once the secret is loaded.
void SshKeySourceForm::setSharedKeys(const QList<store::CommonSshKey>& keys)
{
    m_shared->clear();
    for (const store::CommonSshKey& key : keys)
        m_shared->addItem(key.name);
    // A combo box selects its first entry by itself when filled, which would show a key nobody
    // chose. Without a stored name, or with one no longer in the list, the index becomes -1 and
    // the box shows no selection.
    m_shared->setCurrentIndex(m_secret.globalSshKeyName ? m_shared->findText(*m_secret.globalSshKeyName) : -1);
}

// Switching drops the other source from the secret, so that a typed key and a shared name are not
// saved together. A typed key lives only in its field until check() copies it, so moving to the
// shared page empties the fields too, and coming back starts blank.
void SshKeySourceForm::choose(HowToGetSshKey how)
{
    m_how = how;
    m_contentChoice->setSelected(how == HowToGetSshKey::content);
    m_globalChoice->setSelected(how == HowToGetSshKey::global);
    m_pages->setCurrentIndex(how == HowToGetSshKey::content ? 0 : 1);
    if (how == HowToGetSshKey::global) {
        m_key->setText(QString());
        m_passphrase->setText(QString());
        m_key->setError(QString());
        m_secret.sshKey.reset();
        m_secret.sshKeyPath.reset();
        m_secret.passphrase.reset();
        // The box can still show a name from an earlier visit, although moving to the content page
        // has reset it in the secret. Selecting from the secret again keeps the two in step.
        m_shared->setCurrentIndex(m_secret.globalSshKeyName ? m_shared->findText(*m_secret.globalSshKeyName) : -1);
    } else {
        m_secret.globalSshKeyName.reset();
    }
}

// More than a test: on the content page a pass also copies the key and passphrase into the shared
// secret, so this has to run before the secret is copied out.
bool SshKeySourceForm::check()
{
    // The combo box has already written its name to the secret. Whether one was picked at all is
    // left to buildInput().
    if (m_how == HowToGetSshKey::global)
        return true;
    const QString key = m_key->text();
    if (key.isEmpty()) {
        m_key->setError(fieldRequired());
        return false;
    }
    m_key->setError(QString());
    m_secret.sshKey = key;
    m_secret.passphrase = m_passphrase->text();
    return true;
}

void SshKeySourceForm::pickKeyFile()
{
    if (const std::optional<QString> text = pickKeyText(m_picker, this))
        m_key->setText(*text);
}

SshServerForm::SshServerForm(const ServerViewContext& context, std::optional<store::SshServer> server, QWidget* parent)
    : QWidget(parent), m_context(context), m_server(std::move(server))
{
    setMinimumWidth(300);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto* fields = new QWidget(m_stack);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_name = new FormField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), newLineEdit(QStringLiteral("name")), fields);
    column->addWidget(m_name);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(10);
    m_address = new FormField(tr2(QStringLiteral("Address"), QStringLiteral("地址")), newLineEdit(QStringLiteral("address")), fields);
    auto* portEdit = newLineEdit(QStringLiteral("port"));
    // This is only a hint to input methods such as on-screen keyboards; other text can still get
    // in, so buildInput() checks the port.
    portEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_port = new FormField(tr2(QStringLiteral("Port"), QStringLiteral("端口")), portEdit, fields);
    m_port->setFixedWidth(100);
    addressRow->addWidget(m_address, 1, Qt::AlignTop);
    addressRow->addWidget(m_port, 0, Qt::AlignTop);
    column->addLayout(addressRow);
    auto* userRow = new QHBoxLayout;
    userRow->setSpacing(10);
    m_user = new FormField(QStringLiteral("User"), newLineEdit(QStringLiteral("user")), fields);
    m_password =
        new FormField(tr2(QStringLiteral("Password"), QStringLiteral("密码")), newLineEdit(QStringLiteral("password"), true), fields);
    userRow->addWidget(m_user, 1, Qt::AlignTop);
    userRow->addWidget(m_password, 1, Qt::AlignTop);
    column->addLayout(userRow);
    auto* switchRow = new QHBoxLayout;
    m_useKey = new ToggleSwitch(fields);
    m_useKey->setObjectName(QStringLiteral("useSshKey"));
    m_useKey->setCheckable(true);
    switchRow->addWidget(new QLabel(tr2(QStringLiteral("Use SSH Key"), QStringLiteral("使用SSH密钥")), fields));
    switchRow->addStretch();
    switchRow->addWidget(m_useKey);
    column->addLayout(switchRow);
    // The secret is not loaded yet. loadSecret() later assigns into the same object, so the
    // reference held by the inner form stays good.
    m_keySource = new SshKeySourceForm(m_secret, m_context.filePicker, fields);
    column->addWidget(m_keySource);
    m_hostKey = new FormField(tr2(QStringLiteral("Server Public Key"), QStringLiteral("服务器公钥")),
                              newMultiLineEdit(QStringLiteral("hostKey"), 70), fields);
    static_cast<QPlainTextEdit*>(m_hostKey->editor())->setPlaceholderText(QStringLiteral("AAAAB3NzaC1yc2EAAAADAQABAAABAQ..."));
    m_hostKey->setNote(hostKeyNote());
    column->addWidget(m_hostKey);
    column->addStretch();
    // showLoading() relies on the order of the pages: the fields are index 0 and the spinner is
    // index 1.
    m_stack->addWidget(fields);

    auto* spinner = new QWidget(m_stack);
    auto* spinnerColumn = new QVBoxLayout(spinner);
    spinnerColumn->addWidget(new BusySpinner(24, spinner), 0, Qt::AlignCenter);
    m_stack->addWidget(spinner);

    // Turning the switch off forgets every key source, in the secret as well as in the fields, so
    // that a server saved with a password does not carry an old key along.
    connect(m_useKey, &ToggleSwitch::clicked, this, [this](bool on) {
        if (!on) {
            m_secret.sshKey.reset();
            m_secret.sshKeyPath.reset();
            m_secret.passphrase.reset();
            m_secret.globalSshKeyName.reset();
            m_keySource->keyField()->setText(QString());
            m_keySource->passphraseField()->setText(QString());
        }
        followSwitch();
    });

    QPointer<SshServerForm> self(this);
    whenFinished(m_context.managers.commonSshKeys().getAll(), this, [self](Outcome<QList<store::CommonSshKey>> keys) {
        if (self && keys.ok())
            self->m_keySource->setSharedKeys(*keys.value);
    });

    // The row holds only the name, address and kind of login; port, user, password and keys come
    // from the secret store through loadSecret(). A new server skips all this and starts with
    // empty fields.
    if (m_server) {
        m_name->setText(m_server->name);
        m_address->setText(m_server->address);
        m_useKey->setChecked(m_server->authMethod == store::AuthMethod::sshKey);
        loadSecret();
    }
    // Called for new servers too, since the key section has to be hidden while the switch is off.
    followSwitch();
}

void SshServerForm::followSwitch() { m_keySource->setVisible(m_useKey->isChecked()); }

// The flag matters as much as the page: buildInput() returns none while it is set, so a save
// pressed too early cannot write half-filled fields over the stored secret.
void SshServerForm::showLoading(bool loading)
{
    m_loading = loading;
    m_stack->setCurrentIndex(loading ? 1 : 0);
}

// A failed read, a missing entry and an entry that does not parse are handled alike: the fields
// stay empty, the key name is logged, and the form becomes usable.
void SshServerForm::loadSecret()
{
    if (!m_server)
        return;
    showLoading(true);
    QPointer<SshServerForm> self(this);
    const QString key = m_server->storageKey;
    whenFinished(m_context.calls->secrets().read(key), this, [self, key](Outcome<std::optional<QString>> read) {
        if (!self)
            return;
        std::optional<ServerAuthSecret> secret;
        // The outcome holds an optional, so success alone does not mean that an entry exists;
        // hence the double dereference below.
        if (read.ok() && *read.value) {
            try {
                secret = parseServerAuthSecret(**read.value);
            } catch (const Error&) {
                secret.reset();
            }
        }
        if (secret) {
            // This comes first because choose() below reads the shared name from m_secret and
            // resets entries in it; assigned afterwards, the secret would bring the cleared
            // entries back.
            self->m_secret = *secret;
            self->m_port->setText(QString::number(secret->port));
            self->m_user->setText(secret->user);
            self->m_hostKey->setText(secret->pubKey.value_or(QString()));
            self->m_password->setText(secret->password.value_or(QString()));
            // Kept apart from the field, so the save input carries both the public key as loaded
            // and the one the user may have edited.
            self->m_loadedPubKey = secret->pubKey.value_or(QString());
            self->m_keySource->keyField()->setText(secret->sshKey.value_or(QString()));
            self->m_keySource->passphraseField()->setText(secret->passphrase.value_or(QString()));
            // The same rule as in the SshKeySourceForm constructor, which ran before the secret
            // was known and so has to be applied again.
            const bool global = secret->sshKey.value_or(QString()).isEmpty() && secret->sshKeyPath.value_or(QString()).isEmpty() &&
                                !secret->globalSshKeyName.value_or(QString()).isEmpty();
            self->m_keySource->choose(global ? HowToGetSshKey::global : HowToGetSshKey::content);
            if (global)
                self->m_secret.globalSshKeyName = secret->globalSshKeyName;
        } else {
            appLogger().log(LogLevel::debug, QStringLiteral("Server not found: ") + key);
        }
        // The loading flag is cleared before the signal, so that a slot on loaded() can already
        // call buildInput(). Both run whether or not a secret was found.
        self->showLoading(false);
        emit self->loaded();
    });
}

// The checks don't stop at the first failure, so one try marks every bad field. Valid values go
// into m_secret as they pass, which means that a refused try leaves it partly updated; the next
// try writes those values again before anything is returned.
std::optional<ServerSaveInput> SshServerForm::buildInput()
{
    if (m_loading)
        return std::nullopt;
    bool ok = true;
    const QString address = m_address->text();
    if (address.isEmpty()) {
        m_address->setError(fieldRequired());
        ok = false;
    } else if (!routing::isValidIpAddress(address) && !routing::isValidDomain(address)) {
        m_address->setError(tr2(QStringLiteral("Invalid Address"), QStringLiteral("地址有误")));
        ok = false;
    } else {
        m_address->setError(QString());
    }
    // The empty text is tested first to give it its own message. A port of 0 is refused by the
    // lower limit here even if portNumber() accepts it.
    const std::optional<int> port = routing::portNumber(m_port->text());
    if (m_port->text().isEmpty()) {
        m_port->setError(fieldRequired());
        ok = false;
    } else if (!port || *port < 1) {
        m_port->setError(tr2(QStringLiteral("Invalid Port"), QStringLiteral("端口有误")));
        ok = false;
    } else {
        m_port->setError(QString());
        m_secret.port = *port;
    }
    if (m_user->text().isEmpty()) {
        m_user->setError(fieldRequired());
        ok = false;
    } else {
        m_user->setError(QString());
        m_secret.user = m_user->text();
    }
    const bool useKey = m_useKey->isChecked();
    // The password is required only while the key switch is off. With the switch on it is still
    // stored, as an empty string when the field is blank.
    if (!useKey && m_password->text().isEmpty()) {
        m_password->setError(QStringLiteral("若无SSH密钥，此项为必填项"));
        ok = false;
    } else {
        m_password->setError(QString());
        m_secret.password = m_password->text();
    }
    // The switch is tested first because check() also writes to the secret and would mark an empty
    // key in a section that is hidden.
    if (useKey && !m_keySource->check())
        ok = false;
    m_secret.pubKey = m_hostKey->text();
    if (!ok)
        return std::nullopt;
    // check() passes the shared page without looking for a name, so a form with the switch on and
    // no shared key picked is stopped here.
    if (useKey && !m_secret.sshKey && !m_secret.sshKeyPath && !m_secret.globalSshKeyName)
        return std::nullopt;
    ServerSaveInput input;
    input.existing = m_server;
    input.name = m_name->text();
    input.address = address;
    input.authMethod = useKey ? store::AuthMethod::sshKey : store::AuthMethod::password;
    input.secret = m_secret;
    input.loadedPubKey = m_loadedPubKey;
    return input;
}

// The save callback keeps a pointer to the context, not a copy, so the context has to outlive the
// dialog.
void openServerForm(const ServerViewContext& context, const std::optional<store::SshServer>& server)
{
    auto* form = new SshServerForm(context, server);
    FormDialogRequest request;
    request.form = form;
    request.title = server ? tr2(QStringLiteral("Edit Server"), QStringLiteral("编辑服务器"))
                           : tr2(QStringLiteral("Add Server"), QStringLiteral("添加服务器"));
    const ServerViewContext* ctx = &context;
    // Shared between the save callback and the completion handler, which can outlive it. While it
    // is true another press of save is ignored, so one new server is not stored twice; it is
    // cleared on failure as well, which allows a retry.
    auto saving = std::make_shared<bool>(false);
    request.save = [ctx, form, saving](QWidget* dialog, const FormCloser& close) {
        if (*saving)
            return;
        std::optional<ServerSaveInput> input = form->buildInput();
        if (!input)
            return;
        *saving = true;
        QPointer<QWidget> shown(dialog);
        // Bound to the application object, so the result arrives even if the dialog has been
        // destroyed during the save. The QPointer tells the handler whether it has.
        whenFinished(ctx->storage->saveServer(std::move(*input)), QCoreApplication::instance(),
                     [shown, close, saving](Outcome<qint64> saved) {
                         *saving = false;
                         if (saved.ok()) {
                             close(QVariant(true));
                             return;
                         }
                         // On failure the dialog stays open with its input; the message is skipped
                         // if the dialog is already gone.
                         if (shown)
                             showSnackbar(errorText(saved.error), std::chrono::seconds(4));
                     });
    };
    (void)showFormDialog(context.host, std::move(request));
}

}  // namespace kaliro::servers
