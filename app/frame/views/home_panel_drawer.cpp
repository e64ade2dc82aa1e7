#include "app/frame/views/home_panel_drawer.h"

#include <QVBoxLayout>

namespace kaliro::frame {

HomePanelDrawer::HomePanelDrawer(const std::function<QWidget*(QWidget* parent)>& makeHomePanel, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homePanelDrawer"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    // The home panel scrolls by itself: a second scroll area around it would give it
    // only its small size hint and a scroll bar of its own.
    m_homePanel = makeHomePanel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_homePanel);
}

}  // namespace kaliro::frame
