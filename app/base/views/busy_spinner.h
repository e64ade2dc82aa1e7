#pragma once

#include <QTimer>
#include <QWidget>

namespace kaliro {

// A small turning arc that stands in for an icon while something runs. It turns only
// while shown.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_phase = 0;
    QTimer m_turn;
};

}  // namespace kaliro
