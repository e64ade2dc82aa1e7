/*
 * Shows either a Send button or a countdown in one row. A click and the end of the count are
 * passed on as signals, and neither changes the view here: the owner answers by calling showState,
 * which swaps the two and makes or drops the countdown label.
 */
#include "app/frame/account/views/send_code_control.h"

#include "app/base/localization.h"
#include "app/base/views/countdown_label.h"
#include "app/frame/account/views/busy_button.h"
#include "app/frame/settings/views/localized_texts.h"

#include <QHBoxLayout>

namespace kaliro::frame {
namespace {

constexpr int kCountdownSeconds = 60;

}  // namespace

SendCodeControl::SendCodeControl(QWidget* parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)), m_send(new BusyButton("text", 16, 0, this)), m_countdownBox(new QWidget(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_send->setObjectName(QStringLiteral("sendCodeButton"));
    m_send->setCursor(Qt::PointingHandCursor);
    // Inside the field's outline: no more height than the line has.
    m_send->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 10px; min-height: 0; }"));
    (new LocalizedTexts(this))->add([this] { m_send->setLabel(tr2(QStringLiteral("Send"), QStringLiteral("发送"))); });
    connect(m_send, &QPushButton::clicked, this, &SendCodeControl::sendClicked);
    m_row->addWidget(m_send);

    // 20 high; as wide as "60s" needs, so that the count neither clips nor jitters.
    auto* box = new QHBoxLayout(m_countdownBox);
    box->setContentsMargins(0, 0, 5, 0);
    m_countdownBox->setFixedHeight(20);
    m_countdownBox->hide();
    m_row->addWidget(m_countdownBox);
}

void SendCodeControl::showState(bool codeSent, bool sending)
{
    m_send->setVisible(!codeSent);
    m_send->setBusy(sending);
    m_countdownBox->setVisible(codeSent);
    // A repeated call with codeSent still true keeps the label that is there, so the count isn't
    // restarted.
    if (codeSent && !m_countdown) {
        // Made afresh for every send: the count starts when it appears.
        m_countdown = new CountdownLabel(kCountdownSeconds, [this] { emit countdownFinished(); }, m_countdownBox);
        m_countdown->setObjectName(QStringLiteral("sendCountdown"));
        m_countdown->setProperty("textStyle", QStringLiteral("secondary"));
        m_countdown->setAlignment(Qt::AlignCenter);
        // If "60s" measures 22 pixels the minimum is 26; if it measures 15, the floor of 20 wins
        // over 19.
        m_countdown->setMinimumWidth(std::max(20, m_countdown->fontMetrics().horizontalAdvance(QStringLiteral("60s")) + 4));
        m_countdownBox->layout()->addWidget(m_countdown);
    } else if (!codeSent && m_countdown) {
        // The call may come from the label's own finish callback, by way of countdownFinished, so
        // the label mustn't be deleted on the spot. Clearing the pointer at once lets the next
        // send make a new one.
        m_countdown->deleteLater();
        m_countdown = nullptr;
    }
}

}  // namespace kaliro::frame
