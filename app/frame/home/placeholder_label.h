#pragma once

#include <QLabel>

namespace kaliro::frame {

// Stands where a view that is still being made will go, and says which.
inline QLabel* makePlaceholder(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QStringLiteral("placeholder"));
    return label;
}

}  // namespace kaliro::frame
