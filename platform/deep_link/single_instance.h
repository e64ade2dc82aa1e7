#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <string>

class QWidget;

namespace kaliro::deep_link {

class AppLinkServer;
class AppLinkQueue;

// Where the instance's socket and its lock file live: the user's private runtime
// directory (XDG_RUNTIME_DIR when it is a directory of this user with mode 0700, else a
// private directory Qt makes for the user). A bare socket name would land in the shared
// temporary directory, where another local user could take it first and receive the
// links (sign-in codes, subscription tokens) forwarded to it.
struct InstancePaths {
    QString socket;
    QString lock;
};
// None when there is no private runtime directory.
std::optional<InstancePaths> instancePaths();

// How long a start waits for each step of the check.
struct InstanceTimeouts {
    std::chrono::milliseconds lock{10000};
    std::chrono::milliseconds connect{1000};
    // The instance answers from its event loop, which a slow start may hold up.
    std::chrono::milliseconds acknowledgement{5000};
    std::chrono::milliseconds read{5000};
};

// The single-instance check of a start, run before any window or engine exists.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        handedOver,  // another instance runs and has taken this start over: exit 0
        instance,    // this process is the instance and listens for later starts
        unguarded,   // the check could not run (see note()): this process runs without it
    };

    explicit SingleInstance(AppLinkQueue& queue, InstanceTimeouts timeouts = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Under the lock file: connects to a running instance and hands it `link` (or none);
    // when none answers, listens in its place (a dead instance's socket is removed) and
    // every later start's link goes to the queue from then on. As the instance, or
    // unguarded, this start's own link goes to the queue.
    Role claim(const std::optional<InstancePaths>& paths, const std::optional<std::string>& link);
    // Why the check could not run, that the instance did not acknowledge, or why it did
    // not take this start's link.
    const QString& note() const { return m_note; }
    // Handed over, but the link was not taken (too long to carry, or refused by the
    // instance): the start must say so instead of reporting a hand-over.
    bool linkRefused() const { return m_linkRefused; }

    // The window of the instance is brought back for every later start: restored when
    // minimised, shown when hidden, raised and activated; at most once a second.
    void follow(QWidget& window);
    static constexpr std::chrono::milliseconds kMinRaiseInterval{1000};

private:
    AppLinkQueue& m_queue;
    InstanceTimeouts m_timeouts;
    AppLinkServer* m_server = nullptr;
    QString m_note;
    bool m_linkRefused = false;
};

// Restores a minimised window (keeping it maximised when it was), shows a hidden one,
// raises and activates it.
void bringToFront(QWidget& window);

// The program's link argument: the first argument (after the program path) of the
// "kaliro" scheme, which is what the registered handler is started with.
std::optional<std::string> linkArgument(const QStringList& arguments);

}  // namespace kaliro::deep_link
