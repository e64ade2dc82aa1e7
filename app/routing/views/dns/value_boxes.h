#pragma once

#include <QStringList>
#include <QWidget>

namespace kaliro::routing {

// Texts in small bordered boxes, left to right, wrapping onto further lines; a text
// wider than the whole line is elided in its box and shown whole in the tooltip. One
// painted widget, however many boxes.
class ValueBoxes : public QWidget {
public:
    explicit ValueBoxes(QStringList texts, QWidget* parent = nullptr);

    const QStringList& texts() const { return m_texts; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The box of every text at this width (with the text it shows); returns the height.
    int arrange(int width, QList<QRect>* boxes, QStringList* shown) const;

    QStringList m_texts;
};

}  // namespace kaliro::routing
