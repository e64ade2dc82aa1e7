#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace kaliro::frame {

// A drawer over the widget it is made on: while open it dims that widget and shows its
// panel against the right edge, slid in from there; a press outside the panel closes it.
class SideDrawer final : public QWidget {
    Q_OBJECT
public:
    // Covers `parent` whole, kept so as it resizes; closed at first.
    explicit SideDrawer(QWidget* parent);

    // The panel, taken over as a child.
    void setPanel(QWidget* panel);
    QWidget* panel() const { return m_panel; }
    bool isOpen() const { return isVisible(); }
    void open();
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect openPanelGeometry() const;

    QPointer<QWidget> m_panel;
    QPropertyAnimation* m_slide;
};

}  // namespace kaliro::frame
