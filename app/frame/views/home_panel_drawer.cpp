#include "app/frame/views/home_panel_drawer.h"

#include <QVBoxLayout>

namespace kaliro::frame {

HomePanelDrawer::HomePanelDrawer(std::function<QWidget*(QWidget* parent)> makeHomePanel, QWidget* parent)
    : QWidget(parent), m_makeHomePanel(std::move(makeHomePanel)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("homePanelDrawer"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    m_layout->setContentsMargins(10, 10, 10, 10);
}

QWidget* HomePanelDrawer::homePanel()
{
    if (!m_homePanel) {
        // The home panel scrolls by itself: a second scroll area around it would give it
        // only its small size hint and a scroll bar of its own.
        m_homePanel = m_makeHomePanel(this);
        m_layout->addWidget(m_homePanel);
        if (isVisible())
            m_homePanel->show();
    }
    return m_homePanel;
}

void HomePanelDrawer::showEvent(QShowEvent* event)
{
    homePanel();
    QWidget::showEvent(event);
}

}  // namespace kaliro::frame
