#pragma once

#include "app/nodes/selectors/views/selector_view_context.h"

#include <QMenu>

#include <functional>

namespace kaliro::nodes::selectors {

// The node list's groups (node groups and subscriptions) as ticked items, filled
// anew at every opening. Choosing an item hands over the group and the tick it had.
class GroupChoiceMenu : public QMenu {
    Q_OBJECT
public:
    struct Options {
        NodeGroups groups{};
        std::function<bool(const store::NodeListGroup&)> ticked{};
        std::function<void(const store::NodeListGroup&, bool wasTicked)> picked{};
    };

    explicit GroupChoiceMenu(Options options, QWidget* parent = nullptr);

private:
    void fill();

    Options m_options;
};

}  // namespace kaliro::nodes::selectors
