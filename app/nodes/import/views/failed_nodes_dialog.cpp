/*
 * Shows the given lines in a read-only text box sized to its content. The constructor first fixes
 * the dialog's width from the parent window, then estimates how many rows the lines take when
 * wrapped at that width, and sets the box's height from that; the order matters because the row
 * count depends on the width. listedText() reads the text back from the box, so it gives what is
 * shown.
 */
#include "app/nodes/import/views/failed_nodes_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kaliro::nodes {

namespace {

constexpr int kWidestBody = 560;
constexpr int kMostVisibleLines = 14;

}  // namespace

FailedNodesDialog::FailedNodesDialog(const QStringList& lines, QWidget* parent)
    : QDialog(parent), m_lines(new QPlainTextEdit(this))
{
    const QString title = tr2(QStringLiteral("Failed nodes"), QStringLiteral("失败节点"));
    setWindowTitle(title);
    setObjectName(QStringLiteral("failedNodesDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("title"));
    layout->addWidget(heading);

    m_lines->setReadOnly(true);
    m_lines->setFrameShape(QFrame::NoFrame);
    // The body of a message, not a field: no box, so its height is the lines' alone.
    m_lines->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; padding: 0; background: transparent; }"));
    m_lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_lines->setPlainText(lines.join(QLatin1Char('\n')));
    m_lines->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_lines);
    auto* close = new QPushButton(tr2(QStringLiteral("Close"), QStringLiteral("关闭")), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("variant", QStringLiteral("text"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(newDialogButtonRow(close));

    const int available = parent ? parent->window()->width() - 48 : kWidestBody + 48;
    // kWidestBody leaves out the layout's side margins, 24 + 24, so the upper limit is 608: a
    // 480-pixel window gives 432, a 1280-pixel one gives 1232, cut to 608.
    const int width = std::clamp(available, 240, kWidestBody + 48);
    setFixedWidth(width);
    // Tall enough for the lines as they wrap, up to a limit; more scroll.
    const QFontMetrics metrics(m_lines->font());
    const int textWidth = std::max(1, width - 48 - 2 * int(m_lines->document()->documentMargin()) - 4);
    int rows = 0;
    for (const QString& line : lines) {
        rows += std::max(1, (metrics.horizontalAdvance(line) + textWidth - 1) / textWidth);
        // The height is capped at this many rows, so measuring further lines would change nothing.
        if (rows >= kMostVisibleLines)
            break;
    }
    m_lines->setFixedHeight(metrics.lineSpacing() * std::clamp(rows, 1, kMostVisibleLines) +
                            2 * int(m_lines->document()->documentMargin()) + 4);
}

QString FailedNodesDialog::listedText() const
{
    return m_lines->toPlainText();
}

void showFailedNodesDialog(QWidget* window, const QStringList& lines)
{
    auto* dialog = new FailedNodesDialog(lines, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace kaliro::nodes
