#pragma once

#include "app/nodes/editor/reality_fields.h"
#include "app/nodes/editor/tls_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

// The TLS and REALITY forms over messages owned by the enclosing form.
class TlsForm final : public FormPart {
    Q_OBJECT
public:
    explicit TlsForm(TlsFields& fields, QWidget* parent = nullptr);
};

class RealityForm final : public FormPart {
    Q_OBJECT
public:
    explicit RealityForm(RealityFields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
