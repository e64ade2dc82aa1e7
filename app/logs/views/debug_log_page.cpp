#include "app/logs/views/debug_log_page.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/base/views/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::logs {

DebugLogPage::DebugLogPage(PreferenceStore& prefs, DebugLogCore core, QWidget* appBar, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_switch(new ToggleSwitch(this))
{
    setObjectName(QStringLiteral("debugLogPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    if (appBar) {
        appBar->setParent(this);
        page->addWidget(appBar);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label, 1);
    m_switch->setObjectName(QStringLiteral("debugLogSwitch"));
    m_switch->setChecked(prefs.enableDebugLog());
    row->addWidget(m_switch);
    page->addLayout(row);
    page->addStretch(1);
    relabel();
    connect(m_switch, &ToggleSwitch::clicked, this, [this, &prefs, core = std::move(core)](bool value) {
        whenFinished(setEnableDebugLog(prefs, core, value), this, [](const Outcome<void>& outcome) {
            if (outcome.ok())
                return;
            appLogger().error(QStringLiteral("setEnableDebugLog"), errorText(outcome.error));
            showSnackbar(errorText(outcome.error));
        });
    });
}

void DebugLogPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        relabel();
}

void DebugLogPage::relabel() { m_label->setText(tr2(QStringLiteral("Debug Log"), QStringLiteral("开发者日志"))); }

}  // namespace kaliro::logs
