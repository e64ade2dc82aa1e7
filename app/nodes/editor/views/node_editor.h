#pragma once

#include "app/nodes/editor/node_fields.h"
#include "app/store/rows.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace kaliro::nodes::editor {

class NodeForm;

// The node form in a scrolling body, as a page or a dialog shows it. The host's
// Save button calls trySave(), its Cancel or close button cancel(); the host
// closes on saved() or cancelled().
class NodeEditor final : public QWidget {
    Q_OBJECT
public:
    // `edited`: the stored row being edited; none for a new node.
    NodeEditor(std::unique_ptr<NodeFields> fields, std::optional<store::OutboundHandler> edited,
               QWidget* parent = nullptr);
    ~NodeEditor() override;

    // "Edit" for a stored node, "Node" for a new one.
    QString title() const;
    NodeForm* form() const { return m_form; }

    // Checks every shown field; when all pass, builds the row and emits saved().
    // Otherwise shows the messages under the fields (or, when the config cannot
    // be built, under the form), scrolls to the first one and focuses its field,
    // and returns none.
    std::optional<store::OutboundHandler> trySave();
    void cancel();

signals:
    void saved(const store::OutboundHandler& node);
    void cancelled();

private:
    void showFirstError();

    std::unique_ptr<NodeFields> m_fields;
    std::optional<store::OutboundHandler> m_edited;
    QScrollArea* m_scroll;
    NodeForm* m_form;
    QLabel* m_buildError;
};

}  // namespace kaliro::nodes::editor
