/*
 * Lays out the narrower layouts' title bar on top of a drag area. The home panel button's click is
 * only passed on as homePanelRequested, and the owner decides what opens. Text and icon are set in
 * refresh, which runs once at the end of construction and again when the language or palette
 * changes.
 */
#include "app/frame/views/compact_title_bar.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/frame/views/app_logo.h"
#include "app/frame/views/title_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kaliro::frame {

CompactTitleBar::CompactTitleBar(WindowFrame& window, QWidget* parent)
    : DragArea(window, parent), m_homePanelButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("compactTitleBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    m_homePanelButton->setObjectName(QStringLiteral("homePanelButton"));
    m_homePanelButton->setAutoRaise(true);
    m_homePanelButton->setIconSize(QSize(20, 20));
    m_homePanelButton->setCursor(Qt::ArrowCursor);
    connect(m_homePanelButton, &QToolButton::clicked, this, &CompactTitleBar::homePanelRequested);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(appLogo(18, this));
    // The stretch holds no widget, so presses there reach the drag area itself.
    layout->addStretch(1);
    layout->addWidget(m_homePanelButton);
    layout->addWidget(new TitleBar(window, this));
    refresh();
}

void CompactTitleBar::changeEvent(QEvent* event)
{
    DragArea::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void CompactTitleBar::refresh()
{
    // The icon is coloured when it is made, so a new palette needs a new icon.
    m_homePanelButton->setIcon(themedIcon(QStringLiteral("navigation/home_panel"), palette().color(QPalette::WindowText)));
    m_homePanelButton->setToolTip(tr2(QStringLiteral("Home panel"), QStringLiteral("主面板")));
}

}  // namespace kaliro::frame
