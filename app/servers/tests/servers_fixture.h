/*
 * Stands in for what the server code depends on: the secret store, the core, the host-key question
 * and the database. A test first sets flags or queues outcomes, then runs the code under test,
 * then looks at the public lists of recorded calls. Apart from ready(), which leaves no trace, the
 * fakes record a request before they decide its outcome, so failed and unanswered calls show up
 * too. Monitor streams are driven from the other side: the test pushes samples, an end or an error
 * through the monitor that the opened stream left behind. The database is a real store file in a
 * temporary directory.
 */
#pragma once

#include "app/base/futures.h"
#include "app/secrets/memory_secret_store.h"
#include "app/servers/server_calls.h"
#include "app/servers/server_core_api.h"
#include "app/store/app_database.h"
#include "app/store/dao/database_managers.h"
#include "app/store/tests/store_fixture.h"
#include "tests/support/test_wait.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kaliro::servers::testing {

using testenv::failureOf;
using testenv::get;

// The memory store, with failures on demand: the next reads, writes or removes of a
// key prefix fail as a key store without a secret service does.
class FlakySecretStore final : public SecretStore {
public:
    QFuture<std::optional<QString>> read(const QString& key) override
    {
        // Counted before the failure check, so a refused read counts as well.
        ++reads;
        if (failReads)
            return failedFuture<std::optional<QString>>(
                SecretStoreError(QStringLiteral("The secure storage cannot read"), QStringLiteral("no service")));
        return memory.read(key);
    }
    QFuture<void> write(const QString& key, const QString& text) override
    {
        // The key is noted even when the write then fails; a key in this list is an attempt, not
        // proof that the memory store holds it.
        writes.append(key);
        if (failWrites)
            return failedFuture(
                SecretStoreError(QStringLiteral("The secure storage cannot keep \"%1\"").arg(key), QStringLiteral("no service")));
        return memory.write(key, text);
    }
    QFuture<void> remove(const QString& key) override
    {
        removes.append(key);
        if (failRemoves)
            return failedFuture(SecretStoreError(QStringLiteral("The secure storage cannot forget"), QStringLiteral("no service")));
        return memory.remove(key);
    }

    // What is kept under `key`, read at once.
    std::optional<QString> peek(const QString& key) { return get(memory.read(key)); }
    // Goes to the memory store directly, so preparing a secret neither fails under `failWrites`
    // nor appears in `writes`.
    void put(const QString& key, const QString& text) { get(memory.write(key, text)); }

    MemorySecretStore memory;
    // Each flag applies to every key and stays in force until the test clears it.
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int reads = 0;
    QStringList writes;
    QStringList removes;
};

// A reply of the scripted core: the message, or the failure's text.
template <typename T>
struct Scripted {
    // Without a reply the call fails with `failure`, so a default-made entry is a failure with an
    // empty text, not an empty reply.
    std::optional<T> reply;
    QString failure;
};

// The core's server methods as a script: each call is recorded and takes the next
// scripted outcome of its method (a default reply when none is left).
class ScriptedCore final : public ServerCoreApi {
public:
    QFuture<void> ready() override
    {
        // Looked at on each call: a future handed out while this was false finishes only through
        // `readyLater`, even if the flag is set afterwards.
        if (readyNow)
            return doneFuture();
        return readyLater.future();
    }

    // One opened stream; the core keeps it after its handle is gone, so a test can
    // still look at it (and what it sends then goes nowhere).
    struct Monitor {
        core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers;
        bool cancelled = false;
        // Each delivery runs on a copy of the handlers, as the program's stream keeps
        // them apart from its handle: a handler may drop the handle.
        void send(const zuel::api::MonitorServerResponse& sample)
        {
            auto h = handlers;
            // Once the handle is cancelled or destroyed, samples are dropped silently, as are ends
            // and errors.
            if (!cancelled && h.onMessage)
                h.onMessage(sample);
        }
        void end()
        {
            // Ending does not mark the monitor cancelled, so a later send() would still reach the
            // handlers while the handle lives.
            auto h = handlers;
            if (!cancelled && h.onDone)
                h.onDone();
        }
        void fail(std::exception_ptr error)
        {
            auto h = handlers;
            if (!cancelled && h.onError)
                h.onError(error);
        }
    };
    struct Handle final : MonitorStreamHandle {
        // Shared with the core, and must be set before the handle is destroyed, because the
        // destructor cancels through it.
        std::shared_ptr<Monitor> monitor;
        ~Handle() override { cancel(); }
        void cancel() override { monitor->cancelled = true; }
    };
    std::unique_ptr<MonitorStreamHandle> monitorServer(const zuel::api::MonitorServerRequest& request, QObject*,
                                                       core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers) override
    {
        monitorRequests.append(request);
        auto monitor = std::make_shared<Monitor>();
        monitor->handlers = std::move(handlers);
        // This list owns the monitor beyond its handle's life; the raw pointer in `monitors` stays
        // valid as long as the core does.
        m_monitors.push_back(monitor);
        monitors.append(monitor.get());
        auto handle = std::make_unique<Handle>();
        handle->monitor = monitor;
        // The error handler runs inside this call, before the caller has received its handle. The
        // request and the monitor are already recorded by then.
        if (!readyNow)
            monitor->fail(std::make_exception_ptr(Error(QStringLiteral("Core is not ready"))));
        return handle;
    }
    QFuture<zuel::api::GetServerPublicKeyResponse> getServerPublicKey(const zuel::api::GetServerPublicKeyRequest& request) override
    {
        keyRequests.append(request);
        zuel::api::GetServerPublicKeyResponse reply;
        // The fallback is built from `hostKey` at each call, so a test can change the key between
        // two calls; a queued reply takes precedence over it.
        reply.set_publickey(hostKey.toStdString());
        return answer(hostKeyReplies, reply);
    }
    QFuture<zuel::api::ServerActionResponse> serverAction(const zuel::api::ServerActionRequest& request) override
    {
        actionRequests.append(request);
        return answer(actionReplies, zuel::api::ServerActionResponse());
    }
    QFuture<zuel::api::DeployResponse> deploy(const zuel::api::DeployRequest& request) override
    {
        deployRequests.append(request);
        return answer(deployReplies, zuel::api::DeployResponse());
    }
    QFuture<zuel::api::GenerateX25519KeyPairResponse> generateX25519KeyPair() override
    {
        ++keyPairCalls;
        zuel::api::GenerateX25519KeyPairResponse pair;
        pair.set_pub("PUBLIC-key_text");
        // The quote and the backslash survive a trip through JSON only if the code that writes it
        // escapes them.
        pair.set_pri("private\"key\\text");
        return answer(keyPairReplies, pair);
    }
    QFuture<zuel::api::GenerateCertResponse> generateCert(const zuel::api::GenerateCertRequest& request) override
    {
        certDomains.append(QString::fromStdString(request.domain()));
        zuel::api::GenerateCertResponse cert;
        cert.set_cert("CERT");
        cert.set_key("KEY");
        // The hash is 32 raw bytes, not hex text.
        cert.set_certhash(std::string(32, '\x07'));
        return answer(certReplies, cert);
    }
    QFuture<zuel::api::RunRealiScannerResponse> runRealiScanner(const zuel::api::RunRealiScannerRequest& request) override
    {
        scanAddresses.append(QString::fromStdString(request.addr()));
        return answer(scanReplies, zuel::api::RunRealiScannerResponse());
    }
    QFuture<zuel::api::GeoIPResponse> geoIP(const zuel::api::GeoIPRequest& request) override
    {
        // Addresses of all requests go into one flat list: a request for two and then one for
        // three leave five entries, with no mark between the calls.
        for (const auto& ip : request.ips())
            geoIps.append(QString::fromStdString(ip));
        return answer(geoReplies, zuel::api::GeoIPResponse());
    }

    // Completing `readyLater` does not change this flag; a test that lets the core become ready
    // sets it too, or monitorServer() keeps failing new streams.
    bool readyNow = true;
    Completer<void> readyLater;
    // The size is given because the text starts with zero bytes, where a length found by scanning
    // would be 0: 4 escaped bytes and 20 characters make 24.
    QByteArray hostKey = QByteArray("\x00\x00\x00\x0bssh-ed25519 host key", 24);

    // Each method has its own queue, so the order between different methods does not matter. With
    // two entries in `actionReplies`, the third serverAction() gets the default response.
    std::deque<Scripted<zuel::api::GetServerPublicKeyResponse>> hostKeyReplies;
    std::deque<Scripted<zuel::api::ServerActionResponse>> actionReplies;
    std::deque<Scripted<zuel::api::DeployResponse>> deployReplies;
    std::deque<Scripted<zuel::api::GenerateX25519KeyPairResponse>> keyPairReplies;
    std::deque<Scripted<zuel::api::GenerateCertResponse>> certReplies;
    std::deque<Scripted<zuel::api::RunRealiScannerResponse>> scanReplies;
    std::deque<Scripted<zuel::api::GeoIPResponse>> geoReplies;

    QList<zuel::api::MonitorServerRequest> monitorRequests;
    QList<Monitor*> monitors;
    QList<zuel::api::GetServerPublicKeyRequest> keyRequests;
    QList<zuel::api::ServerActionRequest> actionRequests;
    QList<zuel::api::DeployRequest> deployRequests;
    int keyPairCalls = 0;
    QStringList certDomains;
    QStringList scanAddresses;
    QStringList geoIps;

private:
    std::vector<std::shared_ptr<Monitor>> m_monitors;

    // The future returned is already finished. A failure uses up its entry just as a reply does,
    // so queueing one failure and then one reply scripts a retry that succeeds.
    template <typename T>
    static QFuture<T> answer(std::deque<Scripted<T>>& script, T fallback)
    {
        if (script.empty())
            return QtFuture::makeReadyFuture(std::move(fallback));
        Scripted<T> next = std::move(script.front());
        script.pop_front();
        if (!next.reply)
            return failedFuture<T>(Error(next.failure));
        return QtFuture::makeReadyFuture(std::move(*next.reply));
    }
};

// Answers host-key questions with a fixed choice and records them.
class RecordingApproval final : public HostKeyApproval {
public:
    QFuture<bool> approve(const QString& address, const QString& fingerprint) override
    {
        questions.append(address + QLatin1Char(' ') + fingerprint);
        // While set, the question stays open until the test completes it, and `accept` is ignored.
        if (pending)
            return pending->future();
        return QtFuture::makeReadyFuture(accept);
    }
    bool accept = true;
    std::optional<Completer<bool>> pending;
    QStringList questions;
};

// A database of the test's own with the store's schema and no rows.
class ServersStoreTest : public ::testing::Test {
protected:
    store::AppDatabase& db()
    {
        // Opened on first use, so a test that never asks for the database creates none; later
        // calls share the same one.
        if (!m_db)
            m_db =
                std::make_unique<store::AppDatabase>(store::testing::testOpenHooks(m_dir.filePath(QStringLiteral("zuel_database.sqlite"))));
        return *m_db;
    }
    store::DatabaseManagers managers() { return store::DatabaseManagers(db()); }
    void execute(const QString& sql)
    {
        get(db().run([sql](store::Connection& c) { c.execute(sql); }));
    }

private:
    // Declared before the database so that it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<store::AppDatabase> m_db;
};

// Every row has id 1, so a test that needs several servers must give them different ids, and
// different storage keys if their secrets are to stay apart.
inline store::SshServer serverRow(store::AuthMethod method, const QString& storageKey = QStringLiteral("server_s_1"))
{
    store::SshServer s;
    s.id = 1;
    s.name = QStringLiteral("s");
    s.address = QStringLiteral("203.0.113.5");
    s.storageKey = storageKey;
    s.authMethod = method;
    return s;
}

}  // namespace kaliro::servers::testing
