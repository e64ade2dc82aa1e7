/*
 * Sets out one row in the constructor, line, label, line, and leaves resizing to the layout.
 */
#include "app/base/views/labeled_divider.h"

#include "app/base/views/divider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace kaliro {
namespace {
QFrame* rule(QWidget* parent)
{
    QFrame* line = newDivider(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}
}  // namespace

LabeledDivider::LabeledDivider(const QString& label, QWidget* parent) : QWidget(parent)
{
    auto* text = new QLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    text->setProperty("textStyle", QStringLiteral("small"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Both lines get stretch 1 and the label 0, so the lines share the leftover width equally and
    // the label stays in the middle.
    layout->addWidget(rule(this), 1);
    layout->addWidget(text);
    layout->addWidget(rule(this), 1);
}

}  // namespace kaliro
