#pragma once

#include "app/core_control/controller/zuel_status_feed.h"
#include "app/core_control/proxy_state/proxy_state_events.h"
#include "app/frame/home/views/connection_look.h"
#include "app/frame/router/connection_button_size.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace kaliro::frame {

// Takes the events of the home panel's views (ProxyStateController::add).
using ProxyEventSink = std::function<void(const core_control::ProxyStateEvent&)>;

// The floating button that starts and stops the proxy and shows the core's status:
// small and middle show the icon or ring alone, large is extended with the label.
// It follows the same status feed as the tray and redraws only when the status changes.
class ConnectionButton : public QAbstractButton {
    Q_OBJECT
public:
    ConnectionButton(Size size, bool raised, core_control::ZuelStatusFeed status, ProxyEventSink send,
                     QWidget* parent = nullptr);

    std::optional<core_control::ZuelStatus> status() const { return m_status; }
    const ConnectionLook& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showStatus(core_control::ZuelStatus status);
    void press();
    void runRing();
    int diameter() const;

    Size m_size;
    bool m_raised;
    ProxyEventSink m_send;
    std::optional<core_control::ZuelStatus> m_status;
    ConnectionLook m_look;
    QVariantAnimation m_ring;
    bool m_hovered = false;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
