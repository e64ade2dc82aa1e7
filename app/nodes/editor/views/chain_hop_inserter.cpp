/*
 * Builds the button between two hops and the menu it opens. Both ways to add a hop end in a signal
 * that carries the position given at construction, and the inserter itself changes nothing in the
 * chain. That position stays fixed for the life of the widget.
 */
#include "app/nodes/editor/views/chain_hop_inserter.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/editor/views/existing_node_menu.h"

#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

namespace {

// The chain's line running through the inserter, from the hop above to the one below.
QFrame* chainLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("verticalDivider", true);
    line->setFixedHeight(8);
    return line;
}

}  // namespace

ChainHopInserter::ChainHopInserter(int position, const HopSource& source, QWidget* parent)
    : QWidget(parent), m_position(position), m_button(new QToolButton(this)), m_menu(new QMenu(this))
{
    m_menu->addAction(tr2(QStringLiteral("Add New Node"), QStringLiteral("添加新节点")), this,
                      [this] { emit newNodeChosen(m_position); });
    // The parent matters: ExistingNodeMenu closes itself and the menus above it by climbing its
    // parents, and it stops at this inserter because that is no QMenu.
    auto* existing = new ExistingNodeMenu(source, m_menu);
    connect(existing, &ExistingNodeMenu::picked, this,
            [this](const zuel::OutboundHandlerConfig& config) { emit nodeChosen(m_position, config); });
    m_menu->addMenu(existing);

    m_button->setProperty("variant", "tonalIcon");
    m_button->setIcon(themedIcon(QStringLiteral("add"), palette().color(QPalette::WindowText), 18));
    m_button->setIconSize(QSize(18, 18));
    // A second press on the open menu's button closes it.
    m_button->setMenu(m_menu);
    // The menu opens on the press itself, without a click of the button.
    m_button->setPopupMode(QToolButton::InstantPopup);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // With no spacing and no margins the two lines touch the button and the widget's edges, so the
    // chain's line looks unbroken from hop to hop.
    column->setSpacing(0);
    column->addWidget(chainLine(this), 0, Qt::AlignHCenter);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addWidget(chainLine(this), 0, Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace kaliro::nodes::editor
