/*
 * Runs QtKeychain jobs that read, write and delete one entry, and hands each result back as a
 * future. The three store methods build the job that suits them and pass it to runJob, which gives
 * it the shared key, starts it and settles the future when it finishes. The callback that goes
 * with the job decides which job errors are ordinary results and which become an Error through
 * failWith.
 */
#include "app/frame/backend/keychain_session_store.h"

#include "app/base/futures.h"
#include "app/frame/backend/session_json.h"

#include <qt6keychain/keychain.h>

namespace kaliro::frame {
namespace {

// Starts a job (which deletes itself once finished); its future has what `onSuccess`
// makes of the finished job, or the error it throws.
template <typename T, typename JobType, typename OnSuccess>
QFuture<T> runJob(JobType* job, OnSuccess onSuccess)
{
    Completer<T> done;
    job->setKey(QLatin1String(KeychainSessionStore::kKey));
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    // The lambda holds its own copy of `done`, so the future can still be settled after runJob has
    // returned. What the callback throws must end in that future, as an exception must not escape
    // into Qt's signal delivery.
    QObject::connect(job, &QKeychain::Job::finished, job, [done, onSuccess](QKeychain::Job* finished) {
        try {
            if constexpr (std::is_void_v<T>) {
                onSuccess(static_cast<JobType&>(*finished));
                done.succeed();
            } else {
                done.succeed(onSuccess(static_cast<JobType&>(*finished)));
            }
        } catch (const std::exception&) {
            done.fail(std::current_exception());
        }
    });
    // Started only once the handler is connected, so the finished signal cannot be missed.
    job->start();
    return done.future();
}

[[noreturn]] void failWith(const QString& what, const QKeychain::Job& job)
{
    throw Error(QStringLiteral("The secure storage cannot %1 the sign-in: %2").arg(what, job.errorString()));
}

}  // namespace

QFuture<std::optional<BackendSession>> KeychainSessionStore::load()
{
    return runJob<std::optional<BackendSession>>(new QKeychain::ReadPasswordJob(m_service),
        [](QKeychain::ReadPasswordJob& job) -> std::optional<BackendSession> {
            // No entry means nobody is signed in, which is an empty result and not a failure.
            if (job.error() == QKeychain::EntryNotFound)
                return std::nullopt;
            if (job.error() != QKeychain::NoError)
                failWith(QStringLiteral("read"), job);
            return sessionFromStoredBytes(job.binaryData());
        });
}

QFuture<void> KeychainSessionStore::save(const BackendSession& session)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setBinaryData(storedSessionBytes(session));
    return runJob<void>(job, [](QKeychain::WritePasswordJob& written) {
        if (written.error() != QKeychain::NoError)
            failWith(QStringLiteral("keep"), written);
    });
}

QFuture<void> KeychainSessionStore::clear()
{
    return runJob<void>(new QKeychain::DeletePasswordJob(m_service), [](QKeychain::DeletePasswordJob& job) {
        // An entry that is already gone counts as removed, so clearing twice succeeds.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            failWith(QStringLiteral("forget"), job);
    });
}

}  // namespace kaliro::frame
