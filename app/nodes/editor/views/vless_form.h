/*
 * Declares the form widget that edits a VLESS node's settings through a VlessFields passed by
 * reference.
 */
#pragma once

#include "app/nodes/editor/views/form_part.h"
#include "app/nodes/editor/vless_fields.h"

namespace kaliro::nodes::editor {

class VlessForm final : public FormPart {
    Q_OBJECT
public:
    explicit VlessForm(VlessFields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
