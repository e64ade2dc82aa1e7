#pragma once

#include <QString>

#include <optional>

namespace kaliro::nodes::editor {

// The all-zero UUID, or 36 characters of the usual 8-4-4-4-12 hexadecimal form in
// either letter case whose third group starts with 0 to 8.
bool isValidUuid(const QString& text);

// The UUID field's check of VMess and VLESS: "UUID cannot be empty" or "Invalid UUID".
std::optional<QString> checkUuidText(const QString& text);

}  // namespace kaliro::nodes::editor
