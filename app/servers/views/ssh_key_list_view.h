#pragma once

#include "app/base/replay_stream.h"
#include "app/servers/server_secrets.h"
#include "app/store/rows.h"
#include "app/store/watch.h"

#include <QWidget>

#include <optional>

namespace kaliro {
class FlowLayout;
}

namespace kaliro::servers {

class FormField;
class KeyFilePicker;
struct ServerViewContext;

// Name, remark, key text (or a file's), passphrase of a shared key.
class CommonSshKeyForm : public QWidget {
    Q_OBJECT
public:
    explicit CommonSshKeyForm(KeyFilePicker* picker, QWidget* parent = nullptr);
    // None when a check failed (its message shows).
    std::optional<CommonSshKeyInput> buildResult();

    FormField* nameField() const { return m_name; }
    FormField* remarkField() const { return m_remark; }
    FormField* keyField() const { return m_key; }
    FormField* passphraseField() const { return m_passphrase; }

private:
    KeyFilePicker* m_picker;
    FormField* m_name;
    FormField* m_remark;
    FormField* m_key;
    FormField* m_passphrase;
};

// "Add" and the shared keys as small cards in wrapping rows; a card's menu deletes it.
class SshKeyListView : public QWidget {
    Q_OBJECT
public:
    explicit SshKeyListView(const ServerViewContext& context, QWidget* parent = nullptr);

    void setKeys(const QList<store::CommonSshKey>& keys);
    void addKey();
    void deleteKey(const store::CommonSshKey& key);

private:
    const ServerViewContext& m_context;
    QWidget* m_cards;
    FlowLayout* m_flow;
    std::optional<store::Watch<store::CommonSshKey>> m_watch;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::servers
