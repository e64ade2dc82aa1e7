#pragma once

#include "app/base/views/card.h"
#include "app/nodes/selectors/views/selector_editor.h"

#include <functional>

class QToolButton;

namespace kaliro::nodes::selectors {

// The card of one selector on the selectors page: its tag in bold with a delete
// button in the top right corner, above the selector's editor.
class SelectorCard : public Card {
    Q_OBJECT
public:
    SelectorCard(SelectorViewContext context, const zuel::SelectorConfig& config, SelectorCallbacks callbacks,
                 std::function<void(const QString& tag)> onDelete, QWidget* parent = nullptr);

    SelectorEditor& editor() const { return *m_editor; }
    QToolButton* deleteButton() const { return m_delete; }

private:
    SelectorEditor* m_editor;
    QToolButton* m_delete;
};

}  // namespace kaliro::nodes::selectors
