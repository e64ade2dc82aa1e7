/*
 * Runs the sending side of a hand-over with blocking waits, so no event loop is needed; one
 * deadline spans both the write and the wait for the answer.
 */
#include "platform/deep_link/send_app_link.h"

#include "platform/deep_link/app_link_frame.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace kaliro::deep_link {

HandOver SendAppLink(QLocalSocket& instance, const std::optional<std::string>& link, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    instance.write(encodeAppLinkFrame(link));
    while (instance.bytesToWrite() > 0) {
        if (!instance.waitForBytesWritten(int(deadline.remainingTime())))
            return HandOver::unanswered;
    }
    // The answer may already have arrived during the write loop, so the buffer is checked before
    // waiting.
    while (instance.bytesAvailable() == 0) {
        if (deadline.hasExpired() || !instance.waitForReadyRead(int(deadline.remainingTime())))
            return HandOver::unanswered;
    }
    char answer = 0;
    if (!instance.getChar(&answer))
        return HandOver::unanswered;
    if (answer == kAcknowledgement)
        return HandOver::taken;
    // An unknown byte counts as no answer.
    return answer == kRefusal ? HandOver::refused : HandOver::unanswered;
}

}  // namespace kaliro::deep_link
