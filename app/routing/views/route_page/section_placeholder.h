#pragma once

#include <QLabel>

namespace kaliro::routing {

// A section of the routing page that a coming change fills: its name and what it
// will hold.
QLabel* newSectionPlaceholder(const QString& name, const QString& coming, QWidget* parent);

}  // namespace kaliro::routing
