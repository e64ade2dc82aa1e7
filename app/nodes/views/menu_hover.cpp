/*
 * Corrects a widget's hover state after its popup menu closes. The check is queued when the menu
 * hides, then compares the real cursor position with Qt's under-mouse flag.
 */
#include "app/nodes/views/menu_hover.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace kaliro::nodes {

void followHoverAfter(QMenu* menu, QWidget* opener)
{
    QObject::connect(menu, &QMenu::aboutToHide, opener, [target = QPointer<QWidget>(opener)] {
        // After the menu's own handling of the closing press.
        QMetaObject::invokeMethod(
            target,
            [target] {
                // The opener may be deleted between the menu's hiding and this queued call.
                if (!target)
                    return;
                const bool under = target->isVisible() && target->rect().contains(target->mapFromGlobal(QCursor::pos()));
                if (target->testAttribute(Qt::WA_UnderMouse) == under)
                    return;
                // The flag alone repaints nothing, hence the update after it.
                target->setAttribute(Qt::WA_UnderMouse, under);
                target->update();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kaliro::nodes
