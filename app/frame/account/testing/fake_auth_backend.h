#pragma once

#include "app/base/futures.h"
#include "app/frame/account/auth_backend.h"

#include <QMetaObject>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

namespace kaliro::frame::testing {

// The back-end in memory, for tests and the screenshot tool. It records every call,
// fails the calls of a kind while told to, holds them unfinished while told to, and
// reports session changes (queued, in order) as the real client does: a verified code
// signs in before its future finishes, a sign-out signs out even when it fails.
class FakeAuthBackend final : public AuthBackend {
public:
    enum class Call { signInWithOtp, verifyOtp, signInWithOAuth, exchangeCodeFromLink, signOut, invokeFunction };
    struct Recorded {
        Call call;
        QStringList arguments;  // the texts passed: addresses, codes, providers, links, names
        std::optional<BackendFunctionRequest> request;
    };

    std::optional<BackendSession> currentSession() const override { return m_session; }
    StreamSubscription onAuthStateChange(QObject* context, std::function<void(const AuthChange&)> listener) override
    {
        auto entry = std::make_shared<Listener>(Listener{context, std::move(listener)});
        m_listeners.push_back(entry);
        return StreamSubscription([entry] { entry->active = false; });
    }

    QFuture<void> signInWithOtp(const QString& email, const QUrl& redirectTo) override
    {
        return answer(Call::signInWithOtp, {email, redirectTo.toString()});
    }
    QFuture<void> verifyOtp(const QString& email, const QString& code) override
    {
        return answer(Call::verifyOtp, {email, code}, [this, email] { signIn(email); });
    }
    QFuture<void> signInWithOAuth(const QString& provider, const QUrl& redirectTo) override
    {
        return answer(Call::signInWithOAuth, {provider, redirectTo.toString()});
    }
    QFuture<void> exchangeCodeFromLink(const QUrl& link) override
    {
        return answer(Call::exchangeCodeFromLink, {link.toString()});
    }
    QFuture<void> signOut() override
    {
        setSession(AuthChange::Kind::signedOut, std::nullopt);
        return answer(Call::signOut, {});
    }
    QFuture<BackendFunctionResponse> invokeFunction(const QString& name, const BackendFunctionRequest& request) override
    {
        m_calls.push_back({Call::invokeFunction, {name}, request});
        if (auto failure = m_failures.find(Call::invokeFunction); failure != m_failures.end())
            return failedFuture<BackendFunctionResponse>(failure->second);
        return QtFuture::makeReadyFuture(BackendFunctionResponse{200, QByteArrayLiteral("{}")});
    }

    // A session for `email` (id "user-" + address), reported as signed in.
    void signIn(const QString& email, const QString& accessToken = QStringLiteral("access-token"))
    {
        setSession(AuthChange::Kind::signedIn,
            BackendSession{accessToken, QStringLiteral("refresh-token"), QDateTime::currentDateTimeUtc().addSecs(3600),
                BackendUser{QStringLiteral("user-") + email, email}});
    }
    // Changes the session and reports the change to every listener.
    void setSession(AuthChange::Kind kind, std::optional<BackendSession> session)
    {
        m_session = session;
        const AuthChange change{kind, std::move(session)};
        for (const auto& entry : m_listeners)
            if (entry->context)
                QMetaObject::invokeMethod(entry->context, [entry, change] {
                    if (entry->active)
                        entry->listener(change);
                }, Qt::QueuedConnection);
    }
    // The session without telling anybody (a stored session found at start).
    void restoreSession(std::optional<BackendSession> session) { m_session = std::move(session); }

    // Calls of `call` fail with `error` until cleared.
    void fail(Call call, std::exception_ptr error) { m_failures[call] = std::move(error); }
    void fail(Call call, const QString& text) { fail(call, std::make_exception_ptr(Error(text))); }
    void succeed(Call call) { m_failures.erase(call); }
    // Calls of `call` stay unfinished until release(call).
    void hold(Call call) { m_held[call]; }
    void release(Call call)
    {
        auto held = m_held.extract(call);
        if (held.empty())
            return;
        for (const Pending& pending : held.mapped()) {
            if (pending.onSuccess)
                pending.onSuccess();
            pending.done.succeed();
        }
    }

    const std::vector<Recorded>& calls() const { return m_calls; }
    std::vector<Recorded> callsOf(Call call) const
    {
        std::vector<Recorded> found;
        for (const Recorded& recorded : m_calls)
            if (recorded.call == call)
                found.push_back(recorded);
        return found;
    }

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void(const AuthChange&)> listener;
        bool active = true;
    };

    struct Pending {
        Completer<void> done;
        std::function<void()> onSuccess;
    };

    // `onSuccess` runs before the future finishes, as the client reports a new session.
    QFuture<void> answer(Call call, QStringList arguments, std::function<void()> onSuccess = {})
    {
        m_calls.push_back({call, std::move(arguments), std::nullopt});
        if (auto failure = m_failures.find(call); failure != m_failures.end())
            return failedFuture(failure->second);
        if (auto held = m_held.find(call); held != m_held.end()) {
            held->second.push_back({Completer<void>(), std::move(onSuccess)});
            return held->second.back().done.future();
        }
        if (onSuccess)
            onSuccess();
        return doneFuture();
    }

    std::optional<BackendSession> m_session;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::vector<Recorded> m_calls;
    std::map<Call, std::exception_ptr> m_failures;
    std::map<Call, std::vector<Pending>> m_held;
};

}  // namespace kaliro::frame::testing
