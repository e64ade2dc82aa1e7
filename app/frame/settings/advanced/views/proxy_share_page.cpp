/*
 * Lays out the share form, fills it from the preferences and hands it to saveProxyShare when Save
 * is clicked. The switch only shows or hides the fields; nothing typed reaches the preferences
 * before Save. The errors that come back decide whether the page shows messages or closes through
 * the callback it was given.
 */
#include "app/frame/settings/advanced/views/proxy_share_page.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/advanced/proxy_share_form.h"
#include "app/frame/settings/advanced/views/settings_page_bar.h"
#include "app/frame/settings/advanced/views/settings_page_layout.h"
#include "app/frame/settings/advanced/views/settings_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::frame {

namespace {

constexpr int kFieldsWidth = 480;

// The button is made without a parent, because its place depends on the mode: standalone it is
// passed to the bar, otherwise the constructor puts it under the form.
QPushButton* makeSaveButton(bool standalone)
{
    auto* button = new QPushButton(tr2(QStringLiteral("Save"), QStringLiteral("保存")));
    button->setObjectName(QStringLiteral("proxyShareSave"));
    button->setProperty("variant", standalone ? QStringLiteral("text") : QStringLiteral("filled"));
    if (!standalone)
        button->setMinimumWidth(100);
    return button;
}

}  // namespace

// The switch and the fields' container start without a parent, since the body they belong to
// exists only once the page is laid out. m_fields has to be initialized before the three text
// fields, which take it as their parent.
ProxySharePage::ProxySharePage(PreferenceStore& prefs, SettingsCoreControl& core, bool standalone, Close close, QWidget* parent)
    : QWidget(parent),
      m_prefs(prefs),
      m_core(core),
      m_close(std::move(close)),
      m_switch(new ToggleSwitch),
      m_fields(new QWidget),
      m_address(new SettingsTextField(tr2(QStringLiteral("Address"), QStringLiteral("地址")), QStringLiteral("0.0.0.0"), m_fields)),
      m_port(new SettingsTextField(tr2(QStringLiteral("Port"), QStringLiteral("端口")), QStringLiteral("1080"), m_fields)),
      m_udpAssociate(new SettingsTextField(QStringLiteral("Socks UDP Associate BND.ADDR"), QString(), m_fields)),
      m_save(makeSaveButton(standalone))
{
    const QString title = tr2(QStringLiteral("Proxy Share"), QStringLiteral("代理共享"));
    // Without a close callback this stays empty, so the bar is given no way back.
    std::function<void()> back;
    if (m_close)
        back = [this] { m_close(this); };
    QVBoxLayout* form = layOutSettingsPage(this, new SettingsPageBar(title, back, standalone ? m_save : nullptr, this),
                                           QMargins(16, 10, 16, 10));
    QWidget* body = form->parentWidget();

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(title, body);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    m_switch->setParent(body);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    form->addLayout(row);
    form->addSpacing(10);
    auto* note = new QLabel(tr2(QStringLiteral("Enable HTTP and SOCKS inbound after VPN starts, so that other devices in the "
                                               "local network can access the internet through this machine. The inbound name "
                                               "is \"proxyShare\", which you can use in rules."),
                                QStringLiteral("启动VPN后开启HTTP和SOCKS入站，以使局域网内其他设备通过本机上网。（入站名称为“proxyShare”）")),
                            body);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setProperty("textStyle", QStringLiteral("secondary"));
    form->addWidget(note);
    form->addSpacing(10);

    m_fields->setParent(body);
    // An address takes at most 45 characters: wider fields only push the eye sideways.
    m_fields->setMaximumWidth(kFieldsWidth);
    auto* fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    fields->addWidget(m_address);
    fields->addSpacing(10);
    fields->addWidget(m_port);
    fields->addSpacing(10);
    fields->addWidget(m_udpAssociate);
    fields->addSpacing(15);
    form->addWidget(m_fields);
    if (!standalone) {
        m_save->setParent(body);
        form->addWidget(m_save, 0, Qt::AlignLeft);
    }
    form->addStretch(1);

    // Filled in before the signals are connected, so loading stored values triggers nothing. For
    // the same reason the visibility of the fields is set by hand here.
    const ProxyShareForm stored = storedProxyShareForm(m_prefs);
    m_switch->setChecked(stored.share);
    m_address->setText(stored.address);
    m_port->setText(stored.port);
    m_udpAssociate->setText(stored.udpAssociateAddress);
    m_fields->setVisible(stored.share);
    // Hiding the container leaves the texts in place, so switching off and on again brings back
    // what was typed.
    connect(m_switch, &ToggleSwitch::toggled, m_fields, &QWidget::setVisible);
    connect(m_save, &QPushButton::clicked, this, &ProxySharePage::save);
}

void ProxySharePage::save()
{
    // Hidden fields are read too; with the switch off, validation ignores their content.
    const ProxyShareForm form{m_switch->isChecked(), m_address->text(), m_port->text(), m_udpAssociate->text()};
    const ProxyShareErrors errors = saveProxyShare(form, m_prefs, m_core);
    // Set after every attempt, even a successful one: an empty error clears the message of an
    // earlier try. If the address is corrected but the port is still 0, only the port keeps its
    // message.
    m_address->setError(errors.address);
    m_port->setError(errors.port);
    m_udpAssociate->setError(errors.udpAssociateAddress);
    // Closing comes last, as the callback takes this page off its navigator and no member is used
    // afterwards.
    if (!errors.any() && m_close)
        m_close(this);
}

}  // namespace kaliro::frame
