/*
 * Holds the layout pieces that settings pages share, so margins and scrolling are set up alike.
 * settingsPageColumn() installs the page's top-level layout, so call it once, on a page that has
 * none yet.
 */
#include "app/frame/settings/views/settings_page_frame.h"

#include "app/frame/settings/views/settings_page_app_bar.h"
#include "app/frame/settings/views/settings_services.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::frame {

QVBoxLayout* settingsPageColumn(QWidget* page, const SettingsPlace& place, const std::pair<QString, QString>& title)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (place.standalone)
        outer->addWidget(settingsPageAppBar(title, place.back, page));
    // The inset sits on this inner column and not on the outer layout, so the app bar reaches the
    // page's edges. A page 400 wide leaves 368 for its contents.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    outer->addLayout(column, 1);
    return column;
}

QLabel* settingsParagraph(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of `content` here, whatever parent it had.
    scroll->setWidget(content);
    return scroll;
}

}  // namespace kaliro::frame
