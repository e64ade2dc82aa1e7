/*
 * Fills the two submenus of a set menu from two separate database reads, large sets at index 0 and
 * small sets at index 1. The reads do not wait for each other, so either submenu can be filled
 * first, or alone if the other read fails. The indexes must match the order of the titles handed
 * to SetMenuButton.
 */
#include "app/routing/views/conditions/domain_set_chooser.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/routing/control/condition_lists.h"
#include "app/routing/rules/routing_display_names.h"

#include <QToolButton>

namespace kaliro::routing {

namespace {

// Falls back to the language of a default AppLocalizations when no current localization is set.
QString displayName(const QString& name)
{
    return builtInSetDisplayName(name, currentLocalizations().value_or(AppLocalizations{}).language);
}

}  // namespace

DomainSetChooser::DomainSetChooser(const store::DatabaseManagers& managers, std::function<void(const QString&)> chosen, QWidget* parent)
    : SetMenuButton(parent, std::move(chosen),
                    {tr2(QStringLiteral("Large Domain Set"), QStringLiteral("域名大集合")),
                     tr2(QStringLiteral("Small Domain Set"), QStringLiteral("域名小集合"))})
{
    // A failed read leaves its submenu absent; the chosen names stay removable.
    whenFinished(managers.greatDomainSets().getAll(), button(), [this](Outcome<QList<store::GreatDomainSet>> read) {
        if (read.ok())
            fill(0, largeDomainSetNames(*read.value), displayName);
    });
    whenFinished(managers.atomicDomainSets().getAll(), button(), [this](Outcome<QList<store::AtomicDomainSet>> read) {
        if (!read.ok())
            return;
        QStringList names;
        for (const store::AtomicDomainSet& set : *read.value)
            names << set.name;
        fill(1, names, displayName);
    });
}

}  // namespace kaliro::routing
