/*
 * Shows two chips, random or static ports, and under them the SOCKS and HTTP port fields. A chip
 * click stores the mode and then refreshes the view through showChoice(), while each edit of a
 * field goes to AdvancedSettings, whose answer becomes that field's error. The two fields depend
 * on each other, so an edit in one may also check the other again.
 */
#include "app/frame/settings/advanced/views/system_proxy_port_setting.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/choice_chip.h"
#include "app/frame/settings/advanced/advanced_settings.h"
#include "app/frame/settings/advanced/views/settings_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kaliro::frame {

namespace {

// Wide enough for five digits and the field's padding; the two sit side by side.
constexpr int kPortFieldWidth = 160;

// Fills the field before any handler is connected. The digits-only hint merely advises input
// methods, and other characters can still be typed, so the text has to be checked on each edit.
SettingsTextField* portField(const QString& label, qint64 stored, QWidget* parent)
{
    auto* field = new SettingsTextField(label, QString(), parent);
    field->setText(QString::number(stored));
    field->setMaximumWidth(kPortFieldWidth);
    field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

}  // namespace

// Members are initialized in the order the header declares them: `m_fields` has to stay ahead of
// `m_socks` and `m_http`, which take it as their parent.
SystemProxyPortSetting::SystemProxyPortSetting(AdvancedSettings& settings, QWidget* parent)
    : QWidget(parent),
      m_settings(settings),
      m_random(new ChoiceChip(tr2(QStringLiteral("Random Ports"), QStringLiteral("随机端口")), this)),
      m_static(new ChoiceChip(tr2(QStringLiteral("Static Ports"), QStringLiteral("固定端口")), this)),
      m_fields(new QWidget(this)),
      m_socks(portField(QStringLiteral("SOCKS"), settings.prefs().socksPort(), m_fields)),
      m_http(portField(QStringLiteral("HTTP"), settings.prefs().httpPort(), m_fields))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* title = new QLabel(tr2(QStringLiteral("System Proxy Port Setting"), QStringLiteral("系统代理端口设定")), this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    chips->addWidget(m_random);
    chips->addWidget(m_static);
    chips->addStretch(1);
    layout->addLayout(chips);
    connect(m_random, &ChoiceChip::clicked, this, [this] { choose(true); });
    connect(m_static, &ChoiceChip::clicked, this, [this] { choose(false); });

    auto* fields = new QHBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    // Aligned to the top so that an error line under one field does not shift the other.
    fields->addWidget(m_socks, 0, Qt::AlignTop);
    fields->addWidget(m_http, 0, Qt::AlignTop);
    fields->addStretch(1);
    layout->addWidget(m_fields);
    // A field refused for the other's port is stored once the other moves away from it.
    connect(m_socks->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // The edited port goes first, since the other field is then checked against the port just
        // stored. With SOCKS 1080 and HTTP 1081 stored, typing 1080 under HTTP is refused; once
        // SOCKS becomes 1090, the second call stores HTTP's waiting 1080.
        m_socks->setError(m_settings.editSocksPort(text));
        if (!m_http->error().isEmpty())
            m_http->setError(m_settings.editHttpPort(m_http->text()));
    });
    connect(m_http->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        m_http->setError(m_settings.editHttpPort(text));
        if (!m_socks->error().isEmpty())
            m_socks->setError(m_settings.editSocksPort(m_socks->text()));
    });
    // Calls showChoice() rather than choose(), so opening the page does not write the preference.
    showChoice(settings.prefs().dynamicSystemProxyPorts());
}

void SystemProxyPortSetting::choose(bool dynamic)
{
    m_settings.setDynamicSystemProxyPorts(dynamic);
    showChoice(dynamic);
}

void SystemProxyPortSetting::showChoice(bool dynamic)
{
    m_random->setSelected(dynamic);
    m_static->setSelected(!dynamic);
    // The fields are only hidden for random ports; their text and errors are still there when
    // static ports are chosen again.
    m_fields->setVisible(!dynamic);
}

}  // namespace kaliro::frame
