#pragma once

#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

class DownloadSettingsFields;

// The download connection's settings in an outlined box.
class DownloadSettingsForm final : public FormPart {
    Q_OBJECT
public:
    explicit DownloadSettingsForm(DownloadSettingsFields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
