#pragma once

#include "app/nodes/editor/split_http_fields.h"
#include "app/nodes/editor/views/form_part.h"

class QPushButton;

namespace kaliro::nodes::editor {

// The SplitHTTP sub-form; the mode and the Xmux button add and remove their parts.
class SplitHttpForm final : public FormPart {
    Q_OBJECT
public:
    explicit SplitHttpForm(SplitHttpFields& fields, QWidget* parent = nullptr);

private:
    void showModeParts();
    void showXmux();

    SplitHttpFields& m_fields;
    QVBoxLayout* m_modeSlot = nullptr;
    QWidget* m_modeParts = nullptr;
    QVBoxLayout* m_xmuxSlot;
    QWidget* m_xmux = nullptr;
    QPushButton* m_xmuxButton;
};

}  // namespace kaliro::nodes::editor
