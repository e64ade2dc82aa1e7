#pragma once

#include <QTimer>
#include <QWidget>

namespace kaliro::frame {

// A small turning arc in the theme's highlight colour; it turns only while shown.
class ProgressCircle : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCircle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_turn;
    int m_degrees = 0;
};

}  // namespace kaliro::frame
