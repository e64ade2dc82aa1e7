/*
 * Turns a long press, a context menu event and a double click on an entry into callbacks. The
 * object is the entry's child and filters its events. popUp builds a new menu each time, and
 * chosen actions go through runSoon, which queues them until the current handler has returned.
 */
#include "app/base/views/entry_gestures.h"

#include "app/base/localization.h"
#include "app/base/views/press_and_hold.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

namespace kaliro {

QString deleteItemText() { return tr2(QStringLiteral("Delete"), QStringLiteral("删除")); }

QString editItemText() { return tr2(QStringLiteral("Edit"), QStringLiteral("编辑")); }

EntryGestures::EntryGestures(QWidget* entry, std::vector<EntryMenuItem> items, std::function<void()> onDoubleClick)
    : QObject(entry), m_entry(entry), m_items(std::move(items)), m_onDoubleClick(std::move(onDoubleClick))
{
    new PressAndHold(entry, [this](QPoint at) { popUp(m_entry->mapToGlobal(at)); });
    // This policy delivers a ContextMenu event that the filter can take; strong focus lets Tab
    // reach the entry, so the menu key has a target.
    entry->setContextMenuPolicy(Qt::DefaultContextMenu);
    entry->setFocusPolicy(Qt::StrongFocus);
    entry->installEventFilter(this);
}

bool EntryGestures::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_entry)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const bool fromKeyboard = menuEvent->reason() == QContextMenuEvent::Keyboard;
        // A keyboard request has no useful pointer position: for an entry 32 high the menu opens
        // at its local (0, 32), the lower left corner.
        popUp(fromKeyboard ? m_entry->mapToGlobal(QPoint(0, m_entry->height())) : menuEvent->globalPos());
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && m_onDoubleClick) {
        // The queued call is dropped if this object is destroyed first.
        runSoon(m_onDoubleClick);
        return true;
    }
    return false;
}

// After the event or signal that asked for it: the action may delete the entry, and
// with it this object and the menu, which must not happen while they handle it.
void EntryGestures::runSoon(const std::function<void()>& action) { QMetaObject::invokeMethod(this, action, Qt::QueuedConnection); }

void EntryGestures::popUp(QPoint globalPosition)
{
    // At most one menu is open per entry; closing the old one also schedules its deletion.
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(m_entry);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const EntryMenuItem& item : m_items) {
        QAction* action = menu->addAction(item.text);
        action->setEnabled(static_cast<bool>(item.run));
        if (item.run)
            connect(action, &QAction::triggered, this, [this, run = item.run] { runSoon(run); });
    }
    m_menu = menu;
    menu->popup(globalPosition);
}

}  // namespace kaliro
