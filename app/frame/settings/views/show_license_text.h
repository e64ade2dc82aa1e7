#pragma once

#include "app/base/views/form_dialog.h"

#include <QDialog>

namespace kaliro::frame {

// A licence text as a dialog, 600 by 500 with 24 units of inner space: the name in the
// large title style and a close button, then the selectable, scrolling text.
class LicenseTextDialog final : public QDialog {
    Q_OBJECT
public:
    LicenseTextDialog(const QString& name, const QString& text, QWidget* parent);
};

// Shows a licence text: a dialog while the window is wider than 600, otherwise a page
// (`LicenseTextPage`) on the host's navigator. Returns the dialog or page shown.
QWidget* showLicenseText(const FormDialogHost& host, const QString& name, const QString& text);

}  // namespace kaliro::frame
