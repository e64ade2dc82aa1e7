#pragma once

#include "app/servers/server_secrets.h"
#include "app/servers/server_storage.h"
#include "app/store/rows.h"

#include <QWidget>

#include <optional>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QStackedWidget;

namespace kaliro {
class ChoiceChip;
class ToggleSwitch;
}  // namespace kaliro

namespace kaliro::servers {

class FormField;
class KeyFilePicker;
struct ServerViewContext;

enum class HowToGetSshKey { content, global };

// The key part of the server form: a pasted or loaded key with its passphrase, or a
// shared key by name. Edits the server form's secret.
class SshKeySourceForm : public QWidget {
    Q_OBJECT
public:
    SshKeySourceForm(ServerAuthSecret& secret, KeyFilePicker* picker, QWidget* parent = nullptr);

    // The shared keys, read once when the form opens.
    void setSharedKeys(const QList<store::CommonSshKey>& keys);
    HowToGetSshKey how() const { return m_how; }
    void choose(HowToGetSshKey how);
    // Copies the fields into the secret; false when the key field is required and empty.
    bool check();
    void pickKeyFile();

    FormField* keyField() const { return m_key; }
    FormField* passphraseField() const { return m_passphrase; }
    QComboBox* sharedKeyChooser() const { return m_shared; }

private:
    ServerAuthSecret& m_secret;
    KeyFilePicker* m_picker;
    HowToGetSshKey m_how = HowToGetSshKey::content;
    ChoiceChip* m_contentChoice;
    ChoiceChip* m_globalChoice;
    QStackedWidget* m_pages;
    FormField* m_key;
    FormField* m_passphrase;
    QComboBox* m_shared;
};

// Adds or edits a server: name, address, port, user, password, "Use SSH Key" with
// the key part, and the server's host key. An edit shows a spinner while it reads the
// stored login.
class SshServerForm : public QWidget {
    Q_OBJECT
public:
    SshServerForm(const ServerViewContext& context, std::optional<store::SshServer> server, QWidget* parent = nullptr);

    // Reads the stored login into the fields (an edit; a missing entry leaves them empty).
    void loadSecret();
    bool loading() const { return m_loading; }
    // Runs every check; none when one failed (its message shows) or when a key login
    // has no key at all (nothing shows).
    std::optional<ServerSaveInput> buildInput();

    FormField* nameField() const { return m_name; }
    FormField* addressField() const { return m_address; }
    FormField* portField() const { return m_port; }
    FormField* userField() const { return m_user; }
    FormField* passwordField() const { return m_password; }
    FormField* hostKeyField() const { return m_hostKey; }
    ToggleSwitch* useKeySwitch() const { return m_useKey; }
    SshKeySourceForm* keySource() const { return m_keySource; }
    const ServerAuthSecret& secret() const { return m_secret; }

signals:
    void loaded();

private:
    void showLoading(bool loading);
    void followSwitch();

    const ServerViewContext& m_context;
    std::optional<store::SshServer> m_server;
    ServerAuthSecret m_secret;
    QString m_loadedPubKey;
    bool m_loading = false;
    QStackedWidget* m_stack;
    FormField* m_name;
    FormField* m_address;
    FormField* m_port;
    FormField* m_user;
    FormField* m_password;
    ToggleSwitch* m_useKey;
    SshKeySourceForm* m_keySource;
    FormField* m_hostKey;
};

// The host-key field's note.
QString hostKeyNote();

}  // namespace kaliro::servers
