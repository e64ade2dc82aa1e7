#pragma once

#include "app/base/views/form_dialog.h"

#include <QToolButton>

#include <functional>

class QMenu;

namespace kaliro::frame {

// What the add-nodes menu's two entries do.
struct AddNodesActions {
    std::function<void()> importFromClipboard;
    std::function<void()> inputManually;
};

// Until the clipboard import and the node editor exist: the import says it is coming,
// and "Input Manually" opens a form that says the editor is coming, as a page in
// narrow windows and as a dialog otherwise, as the editor will.
AddNodesActions comingAddNodesActions(FormDialogHost host);

// The nodes page's add button: pressing it opens the menu of ways to add nodes,
// pressing again closes it. Filled: a tonal button of 30 by 30 with a 20 icon.
class AddNodesButton : public QToolButton {
    Q_OBJECT
public:
    AddNodesButton(bool filled, AddNodesActions actions, QWidget* parent = nullptr);

    QMenu* addMenu() const { return m_menu; }

private:
    QMenu* m_menu;
};

}  // namespace kaliro::frame
