#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace kaliro::frame {

// The privacy page's consent to share diagnostic logs. A change shows at once and then
// waits for log sharing to switch. When that fails the consent reads off, whichever way
// it was turned: a failed turn-on did not start sharing (the stored shareLog is put
// back to false), and a failed turn-off must still count as the user's withdrawal
// (shareLog was stored false before the switch failed).
class LogSharingConsent final : public QObject {
    Q_OBJECT
public:
    using SetLogSharing = std::function<QFuture<void>(bool enable)>;
    // `setShareLog` stores the preference again after a failed turn-on.
    LogSharingConsent(bool initial, SetLogSharing setLogSharing, std::function<void(bool)> setShareLog,
        QObject* parent = nullptr);

    bool value() const { return m_value; }
    void set(bool enable);

signals:
    void valueChanged(bool value);
    // The localized text to show for a failed switch.
    void failed(const QString& message);

private:
    void show(bool value);

    bool m_value;
    SetLogSharing m_setLogSharing;
    std::function<void(bool)> m_setShareLog;
};

}  // namespace kaliro::frame
