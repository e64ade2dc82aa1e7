/*
 * Stacks the logo, a connection button made by the caller and the drawer form of the navigation in
 * a column of fixed width. The constructor reparents the button, which must not be null, so the
 * drawer owns it from then on.
 */
#include "app/frame/views/wide_navigation_drawer.h"

#include "app/frame/views/app_logo.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {

WideNavigationDrawer::WideNavigationDrawer(QWidget* connectionButton, QWidget* parent)
    : QWidget(parent), m_navigation(new NavigationControl(NavigationControl::Form::drawer, this))
{
    setObjectName(QStringLiteral("wideNavigationDrawer"));
    // Without this a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 16);
    layout->setSpacing(16);
    layout->addWidget(appLogo(32, this), 0, Qt::AlignHCenter);
    connectionButton->setParent(this);
    layout->addWidget(connectionButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_navigation);
    // Takes the spare height, keeping everything else at the top.
    layout->addStretch(1);
}

}  // namespace kaliro::frame
