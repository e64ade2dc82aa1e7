#pragma once

#include <QWidget>

class QHBoxLayout;

namespace kaliro {
class CountdownLabel;
}

namespace kaliro::frame {

class BusyButton;

// The code field's end: the text button "Send" (a spinner while sending) until a send
// was tried, then a 60-second countdown until Send is offered again.
class SendCodeControl final : public QWidget {
    Q_OBJECT
public:
    explicit SendCodeControl(QWidget* parent = nullptr);

    BusyButton* sendButton() const { return m_send; }
    // The running countdown; null while Send is offered.
    CountdownLabel* countdown() const { return m_countdown; }

    void showState(bool codeSent, bool sending);

signals:
    void sendClicked();
    void countdownFinished();

private:
    QHBoxLayout* m_row;
    BusyButton* m_send;
    QWidget* m_countdownBox;
    CountdownLabel* m_countdown = nullptr;
};

}  // namespace kaliro::frame
