#pragma once

#include "app/frame/router/navi_destination.h"
#include "app/frame/router/navigation_destinations.h"

#include <QWidget>

#include <optional>
#include <vector>

class QToolButton;

namespace kaliro::frame {

// The five navigation entries as one control of the shell: a list in the wide
// navigation drawer, a column on the compact rail, a row in the bottom bar. The
// selected entry shows its selected icon; labels follow the language at once.
class NavigationControl final : public QWidget {
    Q_OBJECT
public:
    enum class Form { drawer, rail, bar };
    NavigationControl(Form form, QWidget* parent = nullptr);

    // None: no entry is selected.
    void setSelected(std::optional<NaviDestination> destination);
    std::optional<NaviDestination> selected() const { return m_selected; }
    QToolButton* button(NaviDestination destination) const;

signals:
    void destinationChosen(NaviDestination destination);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    Form m_form;
    std::vector<QToolButton*> m_buttons;
    std::optional<NaviDestination> m_selected;
};

}  // namespace kaliro::frame
