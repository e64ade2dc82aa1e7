/*
 * Builds a heading row from a title and a help icon whose tooltip explains the chain, and returns
 * it for the caller to place.
 */
#include "app/nodes/selectors/views/node_chain_title.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kaliro::nodes::selectors {

// `parent` must not be null, as its palette colours the icon. It owns the two labels, while the
// row itself has no owner until the caller adds it to a layout.
QLayout* makeNodeChainTitle(QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(4);
    auto* title = new QLabel(tr2(QStringLiteral("Node Chain"), QStringLiteral("代理链")), parent);
    title->setProperty("textStyle", QStringLiteral("subtitle"));
    row->addWidget(title);
    auto* help = new QLabel(parent);
    help->setObjectName(QStringLiteral("nodeChainHelp"));
    help->setPixmap(themedIcon(QStringLiteral("help"), parent->palette().color(QPalette::PlaceholderText), 16).pixmap(16, 16));
    help->setToolTip(tr2(QStringLiteral("Nodes selected will use the following nodes in a node chain. The last node in the "
                                        "chain is the landing node."),
                         QStringLiteral("选中的节点将使用以下节点组成代理链。链的最后一个节点为落地节点。")));
    row->addWidget(help);
    // The stretch takes the spare width, so the icon stays next to the title.
    row->addStretch(1);
    return row;
}

}  // namespace kaliro::nodes::selectors
