#pragma once

#include <QString>

namespace kaliro::frame {

// An e-mail address as the sign-in form accepts it (the whole text, case-sensitive).
inline constexpr const char* kEmailPattern = "^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$";
// A verification code: one or more decimal digits and nothing else.
inline constexpr const char* kCodePattern = "^\\d+$";

bool isValidEmail(const QString& text);
bool isValidCode(const QString& text);

}  // namespace kaliro::frame
