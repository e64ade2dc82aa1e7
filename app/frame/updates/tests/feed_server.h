/*
 * Serves a release feed and installer bytes over loopback HTTP for the update tests, counting
 * requests and optionally blocking each answer at a gate. A test sets the content, holds a gate,
 * starts the work, looks at the state in between and then calls release(). Handlers run on the
 * server's side while the test changes the content, so one mutex guards the bodies, statuses, last
 * Accept header and gates; the request counters are atomic instead.
 */
#pragma once

#include "app/frame/updates/release_feed.h"
#include "tests/support/loopback_http_server.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>

namespace kaliro::frame::testing {

// The release feed and the installer on a loopback HTTP server. Either answer can be
// held until the test lets it go, to look at what happens while it is under way.
class FeedServer {
public:
    static constexpr char kInstallerPath[] = "/download/KaliroInstaller.exe";

    // Held answers are let go first: the server's thread waits for them to stop.
    ~FeedServer() { release(); }

    QString base() const { return m_server.url(); }
    QString feedUrl() const { return base() + QLatin1String(ReleaseFeed::kReleasesPath); }
    QString installerUrl() const { return base() + QLatin1String(kInstallerPath); }

    // The feed's body; "{installer}" stands for the installer's URL, "{sha256}" for
    // the SHA-256 of the installer's bytes in hex.
    void setFeed(const QString& body, int status = 200)
    {
        // The digest comes from the installer bytes held at this moment. A test that changes the
        // bytes has to call setInstaller() before setFeed(), or "{sha256}" will describe the
        // earlier ones.
        std::lock_guard lock(m_mutex);
        QString text = body;
        text.replace(QStringLiteral("{installer}"), installerUrl());
        text.replace(QStringLiteral("{sha256}"), QString::fromLatin1(QCryptographicHash::hash(
                                                     QByteArray::fromStdString(m_installer), QCryptographicHash::Sha256).toHex()));
        m_feedBody = text.toStdString();
        m_feedStatus = status;
    }
    void setInstaller(const QByteArray& bytes, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_installer = bytes.toStdString();
        m_installerStatus = status;
    }
    QByteArray installer() const
    {
        std::lock_guard lock(m_mutex);
        return QByteArray::fromStdString(m_installer);
    }

    void holdFeed() { hold(m_feedGate); }
    void holdInstaller() { hold(m_installerGate); }
    // Lets every held answer go.
    void release()
    {
        std::lock_guard lock(m_mutex);
        open(m_feedGate);
        open(m_installerGate);
    }

    std::string lastAccept() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastAccept;
    }

    std::atomic<int> feedRequests{0};
    std::atomic<int> installerRequests{0};

private:
    // A gate starts open, with no valid future, so requests pass straight through until hold()
    // closes it. The shared future lets several requests wait on the same gate.
    struct Gate {
        std::promise<void> promise;
        std::shared_future<void> opened;
        bool isOpen = true;
    };
    void hold(Gate& gate)
    {
        std::lock_guard lock(m_mutex);
        // A promise can be fulfilled once, so each hold needs a fresh one for the gate to be
        // usable again.
        gate.promise = std::promise<void>();
        gate.opened = gate.promise.get_future().share();
        gate.isOpen = false;
    }
    // The caller must already hold m_mutex. The isOpen check makes repeated calls harmless: a
    // second set_value() on the same promise would throw, and the destructor calls release() even
    // if the test already did.
    static void open(Gate& gate)
    {
        if (!gate.isOpen) {
            gate.promise.set_value();
            gate.isOpen = true;
        }
    }
    void waitAt(Gate& gate)
    {
        // The future is copied under the lock but waited on outside it. Waiting with the mutex
        // held would keep release() from ever opening the gate.
        std::shared_future<void> opened;
        {
            std::lock_guard lock(m_mutex);
            if (!gate.isOpen)
                opened = gate.opened;
        }
        if (opened.valid())
            opened.wait();
    }

    mutable std::mutex m_mutex;
    std::string m_feedBody = "[]";
    int m_feedStatus = 200;
    std::string m_installer = "MZ installer bytes";
    int m_installerStatus = 200;
    std::string m_lastAccept;
    Gate m_feedGate;
    Gate m_installerGate;
    // Declared last so that the server starts after the state its handlers use and is destroyed
    // before it.
    testenv::LoopbackHttpServer m_server{[this](httplib::Server& server) {
        server.Get(ReleaseFeed::kReleasesPath, [this](const httplib::Request& request, httplib::Response& response) {
            // Counted before the gate, so a test can tell that a held request has arrived.
            ++feedRequests;
            {
                // This lock ends before waitAt(), which takes the same non-recursive mutex.
                std::lock_guard lock(m_mutex);
                m_lastAccept = request.get_header_value("Accept");
            }
            waitAt(m_feedGate);
            // Body and status are read after the gate opens, so a setFeed() made during the hold
            // still shapes the held answer.
            std::lock_guard lock(m_mutex);
            response.status = m_feedStatus;
            response.set_content(m_feedBody, "application/json");
        });
        server.Get(kInstallerPath, [this](const httplib::Request&, httplib::Response& response) {
            ++installerRequests;
            waitAt(m_installerGate);
            std::lock_guard lock(m_mutex);
            response.status = m_installerStatus;
            response.set_content(m_installer, "application/octet-stream");
        });
    }};
};

}  // namespace kaliro::frame::testing
