#pragma once

#include <QAbstractButton>

namespace kaliro::frame {

// The tile that opens the Proxy Share page: its title and a forward arrow, with
// rounded corners (radius 10) that show hover and press.
class ProxyShareTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProxyShareTile(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

}  // namespace kaliro::frame
