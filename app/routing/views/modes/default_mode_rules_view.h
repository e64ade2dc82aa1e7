#pragma once

#include "app/base/default_route_mode.h"

#include <QWidget>

class QVBoxLayout;

namespace kaliro::routing {

// The router rules of a built-in mode, read-only, followed by its DNS rules.
class DefaultModeRulesView : public QWidget {
    Q_OBJECT
public:
    DefaultModeRulesView(DefaultRouteMode mode, bool compact, QWidget* parent = nullptr);
};

// The DNS rules of a built-in mode, read-only; in a compact layout each server's
// badge stands under the rule's title instead of before it.
class DefaultModeDnsRulesView : public QWidget {
    Q_OBJECT
public:
    DefaultModeDnsRulesView(DefaultRouteMode mode, bool compact, QWidget* parent = nullptr);
};

// The column of a rule section, started with its title (the help text as its tooltip).
QVBoxLayout* newRuleSection(QWidget* view, const QString& title, const QString& help);

}  // namespace kaliro::routing
