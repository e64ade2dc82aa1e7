#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kaliro {

// The items' texts, "Delete" and "Edit", in the current language.
QString deleteItemText();
QString editItemText();

struct EntryMenuItem {
    QString text;
    std::function<void()> run;  // none: listed, disabled
};

// The one way list entries open their menu: a secondary click or a long press opens it
// at the pointer, the keyboard's menu key under the entry; an item runs and closes the
// menu, which also goes with the entry. A double click runs `onDoubleClick`, when
// given, without the menu. Both run just after the gesture's event, so they may delete
// the entry. A long press swallows the release, so the entry's own click
// does not follow it.
class EntryGestures : public QObject {
public:
    EntryGestures(QWidget* entry, std::vector<EntryMenuItem> items, std::function<void()> onDoubleClick = {});

    // The menu while it is open.
    QMenu* openMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUp(QPoint globalPosition);
    void runSoon(const std::function<void()>& action);

    QWidget* m_entry;
    std::vector<EntryMenuItem> m_items;
    std::function<void()> m_onDoubleClick;
    QPointer<QMenu> m_menu;
};

}  // namespace kaliro
