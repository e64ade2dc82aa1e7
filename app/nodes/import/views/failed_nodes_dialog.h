#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace kaliro::nodes {

// "Failed nodes": the input lines the core could not read, in order, as plain text
// that wraps anywhere (share links have no spaces) and scrolls when there are many.
// Closed with its Close button, Escape or the window's close button.
class FailedNodesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FailedNodesDialog(const QStringList& lines, QWidget* parent = nullptr);

    QString listedText() const;

private:
    QPlainTextEdit* m_lines;
};

// Opens the dialog over `window` and returns at once; it deletes itself when closed.
void showFailedNodesDialog(QWidget* window, const QStringList& lines);

}  // namespace kaliro::nodes
