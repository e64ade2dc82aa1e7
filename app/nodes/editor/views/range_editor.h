#pragma once

#include "app/nodes/editor/range_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

// A range's title over its "From" and "To" fields.
class RangeEditor final : public FormPart {
    Q_OBJECT
public:
    RangeEditor(RangeFields& fields, const QString& title, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
