/*
 * Gives a settings page a fixed bar above a scroll area and hands back the column inside that
 * area, which the caller then fills.
 */
#include "app/frame/settings/advanced/views/settings_page_layout.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::frame {

QVBoxLayout* layOutSettingsPage(QWidget* page, QWidget* bar, const QMargins& margins)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (bar)
        layout->addWidget(bar);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    scroll->setWidget(body);
    // Only the scroll area stretches, so the bar keeps its own height.
    layout->addWidget(scroll, 1);
    return column;
}

}  // namespace kaliro::frame
