/*
 * A tool button whose menu offers two ways to add nodes: reading the clipboard or running a
 * function from the caller. The constructor does the whole set-up; afterwards Qt opens the menu
 * and the two actions run the callables stored in their connections.
 */
#include "app/frame/home/views/add_nodes_button.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace kaliro::frame {

AddNodesButton::AddNodesButton(bool filled, nodes::ImportServices import, std::function<void()> inputManually, QWidget* parent)
    : QToolButton(parent), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("addNodesButton"));
    setProperty("variant", filled ? QStringLiteral("tonalIcon") : QStringLiteral("plainIcon"));
    const int iconSize = 20;
    setIcon(themedIcon(QStringLiteral("add"), palette().color(QPalette::WindowText), iconSize));
    setIconSize(QSize(iconSize, iconSize));
    if (filled)
        setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    // An instant pop-up opens on a press and closes on the next one.
    setPopupMode(QToolButton::InstantPopup);
    QAction* clipboard = m_menu->addAction(tr2(QStringLiteral("Clipboard"), QStringLiteral("剪贴板")));
    QAction* manual = m_menu->addAction(tr2(QStringLiteral("Input Manually"), QStringLiteral("手动输入")));
    // The clipboard is read when the action fires, not when the menu is built, so the import gets
    // the current content.
    connect(clipboard, &QAction::triggered, this, [import = std::move(import)] {
        // The import keeps what it needs: its dialogs may outlive this button.
        (void)nodes::importNodesFromClipboard(QGuiApplication::clipboard()->mimeData(), import);
    });
    connect(manual, &QAction::triggered, this, [run = std::move(inputManually)] {
        // An empty function is accepted; the entry then does nothing.
        if (run)
            run();
    });
    setMenu(m_menu);
}

}  // namespace kaliro::frame
