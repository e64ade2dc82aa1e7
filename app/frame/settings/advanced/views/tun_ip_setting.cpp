/*
 * Sets up a menu for the TUN adapter's IP versions and adds a note that explains the entry
 * following the physical NIC. A choice is stored through AdvancedSettings first, and then
 * showNoteFor() shows or hides the note to match.
 */
#include "app/frame/settings/advanced/views/tun_ip_setting.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/frame/settings/advanced/advanced_settings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {

// The base class is built before `m_note`, yet its callback captures `this` and uses the note, so
// the callback must not run until the constructor has created it. `settings` is captured by
// reference and has to outlive the widget.
TunIpSetting::TunIpSetting(AdvancedSettings& settings, QWidget* parent)
    : MenuSetting(tr2(QStringLiteral("TUN IP Settings"), QStringLiteral("TUN IP 设置")),
                  {
                      {tr2(QStringLiteral("IPv4 Only"), QStringLiteral("IPv4")), static_cast<int>(Tun46Setting::FOUR_ONLY)},
                      {tr2(QStringLiteral("IPv4 and IPv6"), QStringLiteral("IPv4 & IPv6")), static_cast<int>(Tun46Setting::BOTH)},
                      {tr2(QStringLiteral("Depends on Default Physical NIC"), QStringLiteral("取决于默认物理网卡")),
                       static_cast<int>(Tun46Setting::DYNAMIC)},
                  },
                  static_cast<int>(settings.prefs().tun46Setting()),
                  [this, &settings](int value) {
                      settings.chooseTun46(static_cast<Tun46Setting>(value));
                      showNoteFor(value);
                  },
                  parent),
      m_note(new QLabel(tr2(QStringLiteral("If the default physical NIC supports IPv6, then the TUN NIC will also support "
                                           "IPv6, otherwise IPv6 is not supported"),
                            QStringLiteral("如果默认物理网卡支持IPv6，TUN网卡也支持IPv6")),
                        this))
{
    m_note->setObjectName(QStringLiteral("tunIpNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setProperty("textStyle", QStringLiteral("secondary"));
    column()->addWidget(m_note);
    // The callback handles later choices; this call matches the note to the stored value when the
    // page opens.
    showNoteFor(static_cast<int>(settings.prefs().tun46Setting()));
}

void TunIpSetting::showNoteFor(int value) { m_note->setVisible(value == static_cast<int>(Tun46Setting::DYNAMIC)); }

}  // namespace kaliro::frame
