#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace kaliro::routing {

// The message line under a form field: plain text in the error style, hidden while empty.
QLabel* errorLabel(QWidget* parent);
void showError(QLabel* label, const QString& text);
// Gives `form` a vertical scroll area filling it and returns the column of the
// scrolled content, its fields 10 apart.
QVBoxLayout* scrollingFormColumn(QWidget* form);
// A wrapping plain-text label, in `style` ("secondary", ...) when given.
QLabel* plainLabel(const QString& text, const char* style, QWidget* parent);

}  // namespace kaliro::routing
