#include "app/frame/settings/views/latency_test_method_setting.h"

#include "app/base/preference_store.h"
#include "app/frame/settings/views/localized_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace kaliro::frame {

// The menu's entries are the values in declaration order: Real, then Rtt.
LatencyTestMethodSetting::LatencyTestMethodSetting(PreferenceStore& prefs, QWidget* parent)
    : ChoiceSetting({QStringLiteral("Latency Test Method"), QStringLiteral("延迟测试方式")},
          {{QStringLiteral("Real Latency"), QStringLiteral("真延迟")}, {QStringLiteral("RTT"), QStringLiteral("RTT")}},
          parent),
      m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("latencyTestMethodSetting"));
    m_note->setObjectName(QStringLiteral("latencyNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setProperty("textStyle", QStringLiteral("small"));
    row()->addSpacing(10);
    row()->addWidget(m_note, 1);
    // Takes the rest of the row while the note is hidden, so the menu stays beside its label.
    row()->addStretch(0);
    (new LocalizedTexts(this))->set(m_note, QStringLiteral("Time used to retrieve a result"), QStringLiteral("拿到结果所需的时间"));
    show(prefs.pingMode());
    connect(menu(), &QComboBox::activated, this, [this, &prefs](int entry) {
        const PingMode mode = entry == 1 ? PingMode::Rtt : PingMode::Real;
        prefs.setPingMode(mode);
        show(mode);
    });
}

bool LatencyTestMethodSetting::noteShown() const { return !m_note->isHidden(); }

void LatencyTestMethodSetting::show(PingMode mode)
{
    menu()->setCurrentIndex(mode == PingMode::Rtt ? 1 : 0);
    m_note->setVisible(mode == PingMode::Real);
}

}  // namespace kaliro::frame
