/*
 * Builds the small pieces the rule forms share: labels that show their text literally, an error
 * line and a scrolling column.
 */
#include "app/routing/views/rule_form/form_labels.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::routing {

QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("error"));
    label->hide();
    return label;
}

// Empty text hides the label, so a field without an error takes no room for one.
void showError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The caller adds its fields to the returned column and can get the scrolled widget, their parent,
// from column->parentWidget().
QVBoxLayout* scrollingFormColumn(QWidget* form)
{
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(form);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, which is why the horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    return column;
}

QLabel* plainLabel(const QString& text, const char* style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (style)
        label->setProperty("textStyle", QString::fromLatin1(style));
    return label;
}

}  // namespace kaliro::routing
