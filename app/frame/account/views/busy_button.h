#pragma once

#include <QPushButton>

namespace kaliro {
class BusySpinner;
}

namespace kaliro::frame {

// A push button that shows a small spinner instead of its label while busy, keeping its
// width. The spinner takes the label's colour (the filled variant's on-primary).
class BusyButton final : public QPushButton {
    Q_OBJECT
public:
    // `height` > 0: the button is that high. It is given through the size hints: the
    // theme's style sheet sets every push button's minimum height whenever it polishes
    // one, which would undo a fixed height set on the widget.
    BusyButton(const char* variant, int spinnerSize, int height = 0, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void colourSpinner();

    QString m_label;
    BusySpinner* m_spinner;
    int m_height;
    bool m_busy = false;
};

}  // namespace kaliro::frame
