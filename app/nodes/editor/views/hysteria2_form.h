/*
 * Edits the Hysteria2 settings of a node in a Hysteria2Fields object that the caller keeps alive.
 */
#pragma once

#include "app/nodes/editor/hysteria2_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

class Hysteria2Form final : public FormPart {
    Q_OBJECT
public:
    explicit Hysteria2Form(Hysteria2Fields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
