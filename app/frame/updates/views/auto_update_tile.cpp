/*
 * Shows the self-update's settings and progress, and passes clicks on. Clicks go to the
 * AutoUpdateTileState, and its changed signal leads back to refresh(), which redraws the whole
 * tile from one look. The click handlers therefore never touch the widgets themselves, and the
 * tile keeps no copy of what it shows.
 */
#include "app/frame/updates/views/auto_update_tile.h"

#include "app/base/localization.h"
#include "app/base/views/toggle_switch.h"
#include "app/base/views/busy_spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

// Plain text keeps characters such as "<" in a version or an error message from being read as
// markup. With a null style the property stays unset.
QLabel* plainLabel(QWidget* parent, const char* textStyle)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (textStyle)
        label->setProperty("textStyle", QString::fromLatin1(textStyle));
    return label;
}

// Gives the value of the label's textStyle property. Idle, checking and downloading share the
// default.
const char* activityTextStyle(AutoUpdateTileLook::Activity activity)
{
    switch (activity) {
    case AutoUpdateTileLook::Activity::failed:
        return "error";
    case AutoUpdateTileLook::Activity::available:
        return "subtitle";
    default:
        return "secondary";
    }
}

}  // namespace

// The state object and the widgets are children of the tile, so Qt deletes them with it and the
// raw pointers need no cleanup.
AutoUpdateTile::AutoUpdateTile(AutoUpdateService& service, std::function<void(bool)> switchSubscriptionUpdates, QWidget* parent)
    : QWidget(parent),
      m_state(new AutoUpdateTileState(service, std::move(switchSubscriptionUpdates), this)),
      m_title(plainLabel(this, nullptr)),
      m_switch(new ToggleSwitch(this)),
      m_description(plainLabel(this, "small")),
      m_progress(new BusySpinner(16, this)),
      m_activity(plainLabel(this, "secondary")),
      m_check(new QPushButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(m_title, 1);
    m_switch->setObjectName(QStringLiteral("autoUpdateSwitch"));
    heading->addWidget(m_switch);
    column->addLayout(heading);
    column->addWidget(m_description);
    auto* activity = new QHBoxLayout;
    activity->setSpacing(8);
    // Aligned to the top, so the spinner stays beside the first line when the activity text wraps.
    activity->addWidget(m_progress, 0, Qt::AlignTop);
    m_activity->setObjectName(QStringLiteral("updateActivity"));
    m_activity->setTextInteractionFlags(Qt::TextSelectableByMouse);
    activity->addWidget(m_activity, 1);
    column->addLayout(activity);
    m_check->setObjectName(QStringLiteral("checkAndUpdateButton"));
    m_check->setProperty("variant", QStringLiteral("text"));
    m_check->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_check, 0, Qt::AlignLeft);

    // Bound to the click and not to a change of the checked state, since refresh() sets that state
    // itself and this must not come back as the user's choice.
    connect(m_switch, &ToggleSwitch::clicked, m_state, &AutoUpdateTileState::setAutoUpdate);
    connect(m_check, &QPushButton::clicked, m_state, &AutoUpdateTileState::checkAndUpdate);
    connect(m_state, &AutoUpdateTileState::changed, this, &AutoUpdateTile::refresh);
    // The changed signal reports only later changes, so the first texts and states have to be set
    // here.
    refresh();
}

void AutoUpdateTile::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The texts are set nowhere but in refresh(), so running it again is enough to show them in
    // the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

// Can run at any time and any number of times, as it sets everything from the current look and the
// current language.
void AutoUpdateTile::refresh()
{
    const AutoUpdateTileLook look = m_state->look();
    m_title->setText(tr2(QStringLiteral("Auto Update"), QStringLiteral("自动更新")));
    // The title is a separate label, so assistive tools would otherwise find no name on the
    // switch.
    m_switch->setAccessibleName(m_title->text());
    m_switch->setChecked(look.autoUpdate);
    m_description->setText(tr2(QStringLiteral("Automatically downloading new version and notify you when it's ready"),
                               QStringLiteral("自动下载新版本apk并在完成后提示您进行安装")));
    const bool busy = look.activity == AutoUpdateTileLook::Activity::checking
        || look.activity == AutoUpdateTileLook::Activity::downloading;
    m_progress->setVisible(busy);
    // Hidden when idle, so no empty line is left in the tile.
    m_activity->setVisible(look.activity != AutoUpdateTileLook::Activity::idle);
    m_activity->setText(look.activityText);
    const QString textStyle = QString::fromLatin1(activityTextStyle(look.activity));
    // Qt does not apply style sheet rules again when a dynamic property changes, so the label must
    // be unpolished and polished to take on, say, the "error" look. Skipped when the style is the
    // same, because refresh() runs on every change.
    if (m_activity->property("textStyle").toString() != textStyle) {
        m_activity->setProperty("textStyle", textStyle);
        m_activity->style()->unpolish(m_activity);
        m_activity->style()->polish(m_activity);
    }
    m_check->setText(tr2(QStringLiteral("Check and Update"), QStringLiteral("检测并更新")));
    m_check->setEnabled(look.canCheck);
}

}  // namespace kaliro::frame
