#pragma once

#include "app/nodes/editor/views/form_part.h"
#include "app/nodes/editor/vmess_fields.h"

namespace kaliro::nodes::editor {

// UUID on the first line; AlterId and Security side by side below.
class VmessForm final : public FormPart {
    Q_OBJECT
public:
    explicit VmessForm(VmessFields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
