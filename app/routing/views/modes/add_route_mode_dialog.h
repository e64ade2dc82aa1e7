#pragma once

#include "app/base/default_route_mode.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace kaliro::routing {

// What the add-mode dialog returns: the name as typed and the built-in mode to copy.
struct NewRouteMode {
    QString name;
    std::optional<DefaultRouteMode> copyOf;
};

// "添加路由模式": a name and, optionally, the built-in mode whose rules the new mode
// starts with. Confirm does nothing while the name is empty.
class AddRouteModeDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddRouteModeDialog(QWidget* parent = nullptr);

    NewRouteMode chosenMode() const;
    // Shows the dialog modally; none when cancelled.
    static std::optional<NewRouteMode> ask(QWidget* parent);

private:
    QLineEdit* m_name;
    QComboBox* m_copyOf;
};

}  // namespace kaliro::routing
