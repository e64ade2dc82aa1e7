#include "app/frame/views/home_panel_drawer.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::frame {

HomePanelDrawer::HomePanelDrawer(const std::function<QWidget*(QWidget* parent)>& makeHomePanel, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homePanelDrawer"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_homePanel = makeHomePanel(content);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(10, 10, 10, 10);
    contentLayout->addWidget(m_homePanel);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

}  // namespace kaliro::frame
