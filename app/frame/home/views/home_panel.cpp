/*
 * Stacks four cards in a vertical scroll area around one shared controller. The panel keeps no
 * state or subscription of its own and leaves both to the cards. The controller and database are
 * passed on by reference or pointer, so both must outlive the panel.
 */
#include "app/frame/home/views/home_panel.h"

#include "app/frame/home/views/fake_dns_card.h"
#include "app/frame/home/views/inbound_mode_card.h"
#include "app/frame/home/views/node_selection_card.h"
#include "app/routing/views/routing_mode_card.h"

#include <QVBoxLayout>

namespace kaliro::frame {

HomePanel::HomePanel(core_control::ProxyStateController& controller, store::AppDatabase& database,
                     nodes::NodeSelectionLink* nodeList, nodes::selectors::NodeGroups nodeGroups, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("homePanel"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("homePanelContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new routing::RoutingModeCard(controller, store::managers(database).customRouteModes(), content));
    column->addWidget(new InboundModeCard(controller, content));
    column->addWidget(new NodeSelectionCard(controller, {&database, std::move(nodeGroups)}, nodeList,
                                            NodeSelectionCard::Placement::homePanel, content));
    column->addWidget(new FakeDnsCard(controller, content));
    // Takes the spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
    // The layout has to be set before this call, or the content would not show. From here the
    // scroll area owns the content.
    setWidget(content);
}

}  // namespace kaliro::frame
