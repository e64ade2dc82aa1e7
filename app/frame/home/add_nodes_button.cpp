/*
 * Builds a tool button whose menu offers two ways to add nodes, and the provisional actions for
 * it. The actions are plain callbacks passed to the button's constructor, which moves each into
 * the handler of its menu entry, so the button knows nothing of what they do.
 */
#include "app/frame/home/add_nodes_button.h"

#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/theme_icons.h"
#include "app/frame/home/placeholder_label.h"

#include <QMenu>

namespace kaliro::frame {

AddNodesActions comingAddNodesActions(FormDialogHost host)
{
    AddNodesActions actions;
    actions.importFromClipboard = [] {
        showSnackbar(tr2(QStringLiteral("Importing nodes or a subscription from the clipboard is coming soon"),
                         QStringLiteral("从剪贴板导入节点或订阅即将推出")));
    };
    // Copies host, because the callback runs after this function has returned.
    actions.inputManually = [host] {
        FormDialogRequest request;
        request.form = makePlaceholder(tr2(QStringLiteral("The node editor will be here."),
                                           QStringLiteral("节点编辑器将显示在这里。")),
                                       QStringLiteral("nodeEditorPlaceholder"), nullptr);
        request.title = tr2(QStringLiteral("Input Manually"), QStringLiteral("手动输入"));
        request.offerSave = false;
        (void)showFormDialog(host, std::move(request));
    };
    return actions;
}

AddNodesButton::AddNodesButton(bool filled, AddNodesActions actions, QWidget* parent)
    : QToolButton(parent), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("addNodesButton"));
    setProperty("variant", filled ? QStringLiteral("tonalIcon") : QStringLiteral("plainIcon"));
    const int iconSize = 20;
    setIcon(themedIcon(QStringLiteral("add"), palette().color(QPalette::WindowText), iconSize));
    setIconSize(QSize(iconSize, iconSize));
    // Leaves 5 on each side of the 20 icon; unfilled, the button keeps its natural size.
    if (filled)
        setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    // An instant pop-up opens on a press and closes on the next one.
    setPopupMode(QToolButton::InstantPopup);
    QAction* clipboard = m_menu->addAction(tr2(QStringLiteral("Clipboard"), QStringLiteral("剪贴板")));
    QAction* manual = m_menu->addAction(tr2(QStringLiteral("Input Manually"), QStringLiteral("手动输入")));
    connect(clipboard, &QAction::triggered, this, [run = std::move(actions.importFromClipboard)] {
        // Calling an empty std::function throws, so an entry without an action does nothing
        // instead.
        if (run)
            run();
    });
    connect(manual, &QAction::triggered, this, [run = std::move(actions.inputManually)] {
        if (run)
            run();
    });
    // setMenu does not take ownership; the menu is freed as a child of the button.
    setMenu(m_menu);
}

}  // namespace kaliro::frame
