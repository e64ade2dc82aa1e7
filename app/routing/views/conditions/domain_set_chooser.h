#pragma once

#include "app/routing/views/conditions/set_menu_button.h"
#include "app/store/dao/database_managers.h"

namespace kaliro::routing {

// The add button of domain set names: "Large Domain Set" (each large set and, after
// it, its opposite name) and "Small Domain Set", labelled with their display names;
// the rows are read once, when the chooser is made.
class DomainSetChooser : public SetMenuButton {
public:
    DomainSetChooser(const store::DatabaseManagers& managers, std::function<void(const QString&)> chosen, QWidget* parent);
};

}  // namespace kaliro::routing
