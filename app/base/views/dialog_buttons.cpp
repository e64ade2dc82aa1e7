/*
 * Lays out a dialog's one or two buttons; the leading stretch takes the spare width and pushes
 * them to the end.
 */
#include "app/base/views/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kaliro {

QHBoxLayout* newDialogButtonRow(QPushButton* dismiss, QPushButton* confirm)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(dismiss);
    if (confirm) {
        row->addSpacing(10);
        row->addWidget(confirm);
    }
    return row;
}

}  // namespace kaliro
