#pragma once

#include "app/nodes/import/node_import.h"

#include <QToolButton>

#include <functional>

class QMenu;

namespace kaliro::frame {

// The add button of the Nodes page and the subscriptions panel: pressing it opens the
// menu of ways to add nodes, pressing again closes it. "Clipboard" imports what the
// application's clipboard holds through `import`; "Input Manually" runs
// `inputManually`. Filled: a tonal button of 30 by 30 with a 20 icon.
class AddNodesButton : public QToolButton {
    Q_OBJECT
public:
    AddNodesButton(bool filled, nodes::ImportServices import, std::function<void()> inputManually, QWidget* parent = nullptr);

    QMenu* addMenu() const { return m_menu; }

private:
    QMenu* m_menu;
};

}  // namespace kaliro::frame
