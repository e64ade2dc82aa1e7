/*
 * Asks a modal yes-or-no question and returns the answer as a bool. The dialog lives on the stack
 * and runs its own event loop, so the caller waits until it closes. Keep Editing is wired to
 * reject and Discard to accept, which makes every other way out, such as Escape, count as keeping
 * the edit.
 */
#include "app/base/views/discard_changes_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro {

bool confirmDiscardChanges(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("discardChangesDialog"));
    const QString title = tr2(QStringLiteral("Discard changes?"), QStringLiteral("放弃更改？"));
    dialog.setWindowTitle(title);
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, &dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("title"));
    column->addWidget(heading);
    auto* text =
        new QLabel(tr2(QStringLiteral("What you changed in this form will be lost."), QStringLiteral("此表单中的更改将会丢失。")), &dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* keep = new QPushButton(tr2(QStringLiteral("Keep Editing"), QStringLiteral("继续编辑")), &dialog);
    auto* discard = new QPushButton(tr2(QStringLiteral("Discard"), QStringLiteral("放弃")), &dialog);
    keep->setObjectName(QStringLiteral("keepEditingButton"));
    discard->setObjectName(QStringLiteral("discardButton"));
    keep->setProperty("variant", QStringLiteral("text"));
    discard->setProperty("variant", QStringLiteral("error"));
    // A stray Enter keeps the edit.
    discard->setAutoDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Discard had to give
    // that up before Keep Editing becomes the button Enter presses.
    keep->setDefault(true);
    QObject::connect(keep, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(discard, &QPushButton::clicked, &dialog, &QDialog::accept);
    column->addLayout(newDialogButtonRow(keep, discard));
    // Only Discard leads to Accepted; a rejected dialog gives false.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kaliro
