/*
 * Stacks the connection button above the navigation entries in a column of fixed width.
 */
#include "app/frame/views/compact_navigation_rail.h"

#include <QVBoxLayout>

namespace kaliro::frame {

CompactNavigationRail::CompactNavigationRail(QWidget* connectionButton, QWidget* parent)
    : QWidget(parent), m_navigation(new NavigationControl(NavigationControl::Form::rail, this))
{
    setObjectName(QStringLiteral("compactNavigationRail"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    // The rail takes over a button made for another parent; it must not be null.
    connectionButton->setParent(this);
    layout->addWidget(connectionButton, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_navigation);
    // The stretch takes the spare height, so the entries stay together at the top.
    layout->addStretch(1);
}

}  // namespace kaliro::frame
