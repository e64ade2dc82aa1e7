#pragma once

#include "app/nodes/editor/security_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

// A "Security" drop-down (TLS, Reality, none) with the chosen form below it.
class SecurityChoiceForm final : public FormPart {
    Q_OBJECT
public:
    SecurityChoiceForm(SecurityFields& fields, const QString& label, QWidget* parent = nullptr);

private:
    void showChosen();

    SecurityFields& m_fields;
    QWidget* m_chosen = nullptr;
};

}  // namespace kaliro::nodes::editor
