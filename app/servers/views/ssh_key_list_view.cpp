/*
 * Shows the shared SSH keys as cards and lets the user add or delete one. The store drives the
 * list: the constructor subscribes to a watch, and the rows it delivers go to setKeys(), which
 * rebuilds the cards. addKey() and deleteKey() only start storage work and leave the cards alone,
 * so a change shows once the watch reports it. That work is tied to the application object, so its
 * result is still handled after the view is gone.
 */
#include "app/servers/views/ssh_key_list_view.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/entry_gestures.h"
#include "app/base/views/flow_layout.h"
#include "app/base/views/theme_icons.h"
#include "app/servers/server_storage.h"
#include "app/servers/views/form_fields.h"
#include "app/servers/views/server_view_context.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace kaliro::servers {

CommonSshKeyForm::CommonSshKeyForm(KeyFilePicker* picker, QWidget* parent) : QWidget(parent), m_picker(picker)
{
    setMinimumWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_name = new FormField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), newLineEdit(QStringLiteral("keyName")), this);
    m_remark = new FormField(tr2(QStringLiteral("Remark"), QStringLiteral("备注")), newLineEdit(QStringLiteral("keyRemark")), this);
    m_key = new FormField(tr2(QStringLiteral("SSH Key"), QStringLiteral("SSH密钥")), newMultiLineEdit(QStringLiteral("sshKey")), this);
    auto* pick = new QPushButton(themedIcon(QStringLiteral("servers/file"), palette().color(QPalette::ButtonText), 16),
                                 tr2(QStringLiteral("Select From File"), QStringLiteral("从文件中选择")), this);
    pick->setObjectName(QStringLiteral("pickKeyFile"));
    m_passphrase = new FormField(tr2(QStringLiteral("Key Passphrase"), QStringLiteral("密钥密码")),
                                 newLineEdit(QStringLiteral("passphrase"), true), this);
    column->addWidget(m_name);
    column->addWidget(m_remark);
    column->addWidget(m_key);
    column->addWidget(pick, 0, Qt::AlignLeft);
    column->addWidget(m_passphrase);
    column->addStretch();
    // A cancelled or failed pick leaves the field as it was; a good one replaces all its text.
    connect(pick, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> text = pickKeyText(m_picker, this))
            m_key->setText(*text);
    });
}

std::optional<CommonSshKeyInput> CommonSshKeyForm::buildResult()
{
    // Both checks run before the result is decided, so an empty form shows both messages at once.
    // With no name and the key "abc", the name gets its message, an old message on the key is
    // cleared, and the result is none.
    bool ok = true;
    if (m_name->text().isEmpty()) {
        m_name->setError(tr2(QStringLiteral("Field Required"), QStringLiteral("此项不能为空")));
        ok = false;
    } else {
        m_name->setError(QString());
    }
    if (m_key->text().isEmpty()) {
        m_key->setError(tr2(QStringLiteral("At least one of SSH Key Content or SSH Key File Path is required"),
                            QStringLiteral("密钥内容或密钥文件路径不能同时为空")));
        ok = false;
    } else {
        m_key->setError(QString());
    }
    if (!ok)
        return std::nullopt;
    // A picked file is already in the key field as text, so there is no path to pass on and the
    // fourth value stays empty.
    return CommonSshKeyInput{m_name->text(), m_remark->text(), m_key->text(), QString(), m_passphrase->text()};
}

SshKeyListView::SshKeyListView(const ServerViewContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* add = new QPushButton(themedIcon(QStringLiteral("add"), palette().color(QPalette::ButtonText), 20),
                                tr2(QStringLiteral("Add"), QStringLiteral("添加")), this);
    add->setObjectName(QStringLiteral("addKey"));
    connect(add, &QPushButton::clicked, this, &SshKeyListView::addKey);
    column->addWidget(add, 0, Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cards' widget follows the width of the scroll area, which gives the flow layout an edge
    // to wrap its rows at.
    scroll->setWidgetResizable(true);
    m_cards = new QWidget(scroll);
    m_flow = new FlowLayout(m_cards, 10, 10);
    m_flow->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_cards);
    column->addWidget(scroll, 1);

    m_watch = m_context.managers.commonSshKeys().watch();
    // An error is only logged; the cards drawn last stay on screen.
    m_subscription = m_watch->subscribe(
        this, [this](const QList<store::CommonSshKey>& rows) { setKeys(rows); },
        [](const store::StoreError& error) { appLogger().error(QStringLiteral("watch ssh keys error"), error.message()); });
}

void SshKeyListView::setKeys(const QList<store::CommonSshKey>& keys)
{
    // takeAt() hands the item over without freeing it or its widget, so both are deleted here;
    // deleting the card takes its labels along. Null from an empty layout ends the loop.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const store::CommonSshKey& key : keys) {
        auto* card = new QFrame(m_cards);
        card->setObjectName(QStringLiteral("sshKeyCard"));
        card->setProperty("outlined", true);
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->setSpacing(2);
        auto* name = new QLabel(key.name, card);
        // A QLabel guesses the format by default, so a name such as "<b>x</b>" would be drawn as
        // markup instead of as typed.
        name->setTextFormat(Qt::PlainText);
        lines->addWidget(name);
        if (key.remark && !key.remark->isEmpty()) {
            auto* remark = new QLabel(*key.remark, card);
            remark->setTextFormat(Qt::PlainText);
            remark->setProperty("textStyle", QStringLiteral("small"));
            lines->addWidget(remark);
        }
        // The key is captured by value because the list it comes from may be gone by the time the
        // menu is used.
        new EntryGestures(card, {EntryMenuItem{deleteItemText(), [this, key] { deleteKey(key); }}});
        m_flow->addWidget(card);
    }
}

void SshKeyListView::addKey()
{
    auto* form = new CommonSshKeyForm(m_context.filePicker);
    FormDialogRequest request;
    request.form = form;
    // Closing depends on a valid result: after a failed check the dialog stays open with the
    // messages and the typed text.
    request.save = [form](QWidget*, const FormCloser& close) {
        if (std::optional<CommonSshKeyInput> input = form->buildResult())
            close(QVariant::fromValue(*input));
    };
    // The callback gets a copy of this pointer rather than the view, which may be destroyed while
    // the dialog is open.
    ServerStorage* storage = m_context.storage;
    whenFinished(showFormDialog(m_context.host, std::move(request)), QCoreApplication::instance(),
                 [storage](Outcome<std::optional<QVariant>> closed) {
                     // Two layers are tested: the outcome of the dialog call, then the optional
                     // inside it, which is empty when the dialog closed without a saved value.
                     if (!closed.ok() || !*closed.value)
                         return;
                     flow(QCoreApplication::instance(), storage->addCommonKey((*closed.value)->value<CommonSshKeyInput>()))
                         .onFailure([](const std::exception_ptr& error) { showSnackbar(errorText(error)); });
                 });
}

void SshKeyListView::deleteKey(const store::CommonSshKey& key)
{
    // A failed delete goes to the debug log without a message to the user, unlike a failed add.
    flow(QCoreApplication::instance(), m_context.storage->deleteCommonKey(key)).onFailure([](const std::exception_ptr& error) {
        appLogger().log(LogLevel::debug, QStringLiteral("delete common ssh key error"), errorText(error));
    });
}

}  // namespace kaliro::servers
