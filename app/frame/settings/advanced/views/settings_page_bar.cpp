/*
 * Builds one horizontal row in the constructor: an optional back button, the title, then an
 * optional action. The bar keeps no members, so the callback lives in the button's connection and
 * the widgets belong to the bar as their Qt parent.
 */
#include "app/frame/settings/advanced/views/settings_page_bar.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kaliro::frame {

SettingsPageBar::SettingsPageBar(const QString& title, std::function<void()> back, QWidget* action, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsPageBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 12, 6);
    layout->setSpacing(4);
    // An empty function means no way back. The spacer then puts the title 8 (margin) + 8 = 16 px
    // from the left edge.
    if (back) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("backButton"));
        button->setProperty("variant", QStringLiteral("icon"));
        button->setIconSize(QSize(20, 20));
        button->setIcon(themedIcon(QStringLiteral("navigation/back"), palette().color(QPalette::WindowText)));
        button->setToolTip(tr2(QStringLiteral("Back"), QStringLiteral("返回")));
        connect(button, &QToolButton::clicked, this, std::move(back));
        layout->addWidget(button);
    } else {
        layout->addSpacing(8);
    }
    auto* label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("title"));
    // The title alone has a stretch factor, so it takes the spare width and pushes the action to
    // the far end.
    layout->addWidget(label, 1);
    if (action) {
        // From here the bar deletes the action along with itself.
        action->setParent(this);
        layout->addWidget(action);
    }
    setMinimumHeight(52);
}

}  // namespace kaliro::frame
