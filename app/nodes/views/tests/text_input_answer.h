#pragma once

// Answering the modal text input dialog from inside its exec(), as a user would.

#include "app/base/views/tests/modal_dialog_answer.h"
#include "app/nodes/views/text_input_dialog.h"

#include <QLineEdit>

namespace kaliro::nodes::testing {

inline void onNextTextInput(std::function<void(TextInputDialog&)> act)
{
    kaliro::testing::onNextModal<TextInputDialog>(QString(), std::move(act));
}

inline QLineEdit* oneLineField(TextInputDialog& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("textInputField"));
}

}  // namespace kaliro::nodes::testing
