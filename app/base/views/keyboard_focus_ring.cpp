/*
 * Draws a ring around the focused button while the user works from the keyboard. One
 * application-wide FocusTracker sees focus and mouse events, remembers which of the two the user
 * last used, and creates or drops a single FocusRing. The ring is an overlay child of its button
 * and paints itself in the palette's highlight colour.
 */
#include "app/base/views/keyboard_focus_ring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace kaliro {

namespace {

constexpr auto kRingObjectName = "keyboardFocusRing";
constexpr auto kTrackerObjectName = "keyboardFocusTracker";

// Chips and the title bar's buttons have small corners; the rest are pills.
qreal ringRadius(const QWidget& target)
{
    // A pill's radius is half its height, at most 18: a height of 30 gives 15, a height of 40
    // gives 18 instead of 20.
    const bool smallCorners =
        target.property("variant").toString() == QStringLiteral("chip") || target.objectName() == QStringLiteral("titleBarButton");
    return smallCorners ? 8.0 : std::min<qreal>(target.height() / 2.0, 18.0);
}

// The ring is a child of the button it marks, so it moves with it; it takes no mouse
// input and follows the button's size.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget* target) : QWidget(target)
    {
        setObjectName(QLatin1String(kRingObjectName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        // The layout does not manage the ring, so it has to see the button's resizes to keep
        // covering it.
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The 2-wide pen is centred on its path, so the path runs 1 inside the edge to keep the
        // stroke from being clipped. The radius shrinks by the same 1, so 18 becomes 17.
        const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = std::max<qreal>(ringRadius(*parentWidget()) - 1, 0);
        painter.drawRoundedRect(inner, radius, radius);
    }
};

class FocusTracker final : public QObject {
public:
    explicit FocusTracker(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kTrackerObjectName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press ends keyboard mode even when it does not move the focus.
            m_keyboardMode = false;
            hideRing();
            break;
        case QEvent::FocusIn:
            if (auto* widget = qobject_cast<QWidget*>(watched))
                focusArrived(*widget, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            // Keyboard mode stays on here, so the next button to get the focus can be ringed.
            if (m_ring && m_ring->parent() == watched)
                hideRing();
            break;
        default: break;
        }
        // The tracker only observes; the events go on to their receivers.
        return false;
    }

private:
    void focusArrived(QWidget& widget, Qt::FocusReason reason)
    {
        // Other reasons, such as focus set by code, leave the mode as it was: after a Tab, a
        // button focused by code still gets a ring.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            m_keyboardMode = true;
        // A click gives the focus before the press itself reaches any filter.
        if (reason == Qt::MouseFocusReason)
            m_keyboardMode = false;
        if (!m_keyboardMode || !qobject_cast<QAbstractButton*>(&widget)) {
            hideRing();
            return;
        }
        showRing(widget);
    }

    void showRing(QWidget& target)
    {
        // A ring already on this button is reused; one on another button is dropped first, so two
        // never show together.
        if (!m_ring || m_ring->parent() != &target) {
            hideRing();
            m_ring = new FocusRing(&target);
        }
        m_ring->raise();
        m_ring->show();
    }

    void hideRing()
    {
        if (m_ring) {
            m_ring->hide();
            // Deleted later because this can run while the button's event is still being
            // delivered, and the ring is one of its filters. It is hidden at once, so nothing
            // lingers on screen.
            m_ring->deleteLater();
        }
        m_ring = nullptr;
    }

    bool m_keyboardMode = false;
    // Clears itself when the button is destroyed and takes its child ring along.
    QPointer<FocusRing> m_ring;
};

}  // namespace

void installKeyboardFocusRing(QApplication& app)
{
    // A second tracker would put its own ring on the same button.
    if (app.findChild<FocusTracker*>(QLatin1String(kTrackerObjectName), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new FocusTracker(&app));
}

}  // namespace kaliro
