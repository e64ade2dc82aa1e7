/*
 * Builds a scrolling report of an update's failures and opens it without blocking the caller. The
 * constructor copies the result's texts into labels, one grid for each list that has entries, so
 * the result is not needed once the dialog is made. Text passes through plainText, and addEntry
 * places each numbered entry in its grid.
 */
#include "app/nodes/views/subscription_failure_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::nodes {
namespace {

// Plain format keeps QLabel from guessing that a text is markup, so a reason holding angle
// brackets appears as written. It is set before the text, which can be selected for copying.
// Without a style the property stays unset.
QLabel* plainText(const QString& text, QWidget* parent, const char* style = nullptr)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (style)
        label->setProperty("textStyle", QString::fromLatin1(style));
    return label;
}

// One numbered entry: its position, its title and, below it, an optional subtitle.
void addEntry(QGridLayout* grid, int position, const QString& title, const QString& subtitle, QWidget* parent)
{
    // Read before anything is added, because the number spans two rows and grows the grid. An
    // empty grid already reports one row, so the first entry starts at row 1 and covers rows 1 and
    // 2, and the next starts at row 3, whether or not there is a subtitle.
    const int row = grid->rowCount();
    QLabel* number = plainText(QString::number(position), parent, "secondary");
    // The same column width in both lists, so that their titles line up.
    number->setFixedWidth(28);
    grid->addWidget(number, row, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(plainText(title, parent), row, 1);
    if (!subtitle.isEmpty())
        grid->addWidget(plainText(subtitle, parent, "secondary"), row + 1, 1);
}

}  // namespace

SubscriptionFailureDialog::SubscriptionFailureDialog(const UpdateResult& result, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("subscriptionFailureDialog"));
    setWindowTitle(tr2(QStringLiteral("Failure detail"), QStringLiteral("失败详情")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->addWidget(plainText(windowTitle(), this, "title"));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list reads as part of the dialog, not as a box of its own.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    if (!result.errorReasons.isEmpty()) {
        column->addWidget(plainText(tr2(QStringLiteral("Failed subscriptions"), QStringLiteral("失败订阅")), content, "cardTitle"));
        auto* grid = new QGridLayout;
        // Spare width goes to the text column; the numbers keep their fixed one.
        grid->setColumnStretch(1, 1);
        grid->setHorizontalSpacing(8);
        int position = 0;
        for (const auto& [key, reason] : result.errorReasons)
            addEntry(grid, ++position, key, reason, content);
        column->addLayout(grid);
        column->addSpacing(16);
    }
    // A heading is drawn only over entries of its own.
    if (!result.failedNodes.isEmpty()) {
        column->addWidget(plainText(tr2(QStringLiteral("Failed nodes"), QStringLiteral("失败的节点")), content, "cardTitle"));
        auto* nodes = new QGridLayout;
        nodes->setColumnStretch(1, 1);
        nodes->setHorizontalSpacing(8);
        int position = 0;
        for (const QString& line : result.failedNodes)
            addEntry(nodes, ++position, line, {}, content);
        column->addLayout(nodes);
    }
    // Keeps short lists at the top instead of spreading them over the height.
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* close = new QPushButton(tr2(QStringLiteral("Close"), QStringLiteral("关闭")), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("variant", QStringLiteral("text"));
    // Escape takes the same path in QDialog, so both ways of closing end in reject().
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    outer->addLayout(newDialogButtonRow(close));
    resize(520, 480);
}

void showSubscriptionFailureDialog(const UpdateResult& result, QWidget* parent)
{
    // On the heap because open() returns at once, while the dialog is still showing. With the
    // attribute set, closing it also frees it, so no pointer to it should be kept.
    auto* dialog = new SubscriptionFailureDialog(result, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace kaliro::nodes
