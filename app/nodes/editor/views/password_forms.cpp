/*
 * Lays out the Trojan, Shadowsocks and SOCKS forms, each bound to the caller's fields, which must
 * outlive it. The key given to addText() stays the same in both languages, so that errors find
 * their field, while the label is translated.
 */
#include "app/nodes/editor/views/password_forms.h"

#include "app/base/localization.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

namespace {

QString passwordLabel()
{
    return tr2(QStringLiteral("Password"), QStringLiteral("密码"));
}

}  // namespace

TrojanForm::TrojanForm(TrojanFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Password"), fields.password, {.label = passwordLabel()});
}

ShadowsocksForm::ShadowsocksForm(ShadowsocksFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Password"), fields.password, {.label = passwordLabel()});
    const QList<zuel::proxy::CipherType> ciphers = shadowsocksCipherChoices();
    QStringList names;
    for (zuel::proxy::CipherType cipher : ciphers)
        names.append(QString::fromStdString(zuel::proxy::CipherType_Name(cipher)));
    // The names and the captured list share one order, so index 1 means ciphers[1]. A current
    // cipher that is not among the choices gives indexOf() = -1.
    addChoice(body(), QStringLiteral("Cipher"), names, int(ciphers.indexOf(fields.cipher())),
              [&fields, ciphers](int index) { fields.setCipher(ciphers.value(index)); });
}

SocksForm::SocksForm(SocksFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Account Name"), fields.accountName,
            {.label = tr2(QStringLiteral("Account Name"), QStringLiteral("用户名"))});
    addText(body(), QStringLiteral("Password"), fields.password, {.label = passwordLabel()});
}

}  // namespace kaliro::nodes::editor
