#pragma once

#include "app/nodes/editor/node_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

// The main form of one node over the editor's NodeFields: protocol and name,
// address, port, the protocol's form, mux and, except for Hysteria2, the stream.
class NodeForm final : public FormPart {
    Q_OBJECT
public:
    explicit NodeForm(NodeFields& fields, QWidget* parent = nullptr);

signals:
    // Every change of the Name text.
    void nameChanged(const QString& name);

private:
    void showProtocol();

    NodeFields& m_fields;
    QVBoxLayout* m_slot;
    QWidget* m_protocolParts = nullptr;
};

}  // namespace kaliro::nodes::editor
