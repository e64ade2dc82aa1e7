#pragma once

#include "app/nodes/editor/transport_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

// The "Stream" section: the transport choice with its sub-form, then the security.
class TransportForm final : public FormPart {
    Q_OBJECT
public:
    explicit TransportForm(TransportFields& fields, QWidget* parent = nullptr);

private:
    void showSubForm();

    TransportFields& m_fields;
    QVBoxLayout* m_slot;
    QWidget* m_subForm = nullptr;
};

}  // namespace kaliro::nodes::editor
