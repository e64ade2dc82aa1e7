/*
 * Turns each read, write and removal into one QtKeychain job whose outcome arrives through a
 * future. A method makes the job and passes `runJob` a function that judges the finished job: it
 * returns the result, or calls `failWith`, which throws a `SecretStoreError` that `runJob` moves
 * into the future. Callers therefore get failures from the future, not from the call itself. Calls
 * share nothing but the service name, and nothing here queues them: a read that must see a write
 * should start after the write's future has finished.
 */
#include "app/secrets/keychain_secret_store.h"

#include "app/base/futures.h"

#include <qt6keychain/keychain.h>

namespace kaliro {
namespace {

// Starts a job on `key` (the job deletes itself once finished); its future has what
// `onSuccess` makes of the finished job, or the error it throws.
template <typename T, typename JobType, typename OnSuccess>
QFuture<T> runJob(JobType* job, const QString& key, OnSuccess onSuccess)
{
    // The lambda below holds a copy, which completes the same future that is returned at the end.
    Completer<T> done;
    job->setKey(key);
    // With the fallback off, a missing backend ends in an error that `reasonOf` can put into
    // words.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    // Connected before `start()`, so the end of the job cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, job, [done, onSuccess](QKeychain::Job* finished) {
        // An exception must not leave a slot and run through Qt's event loop, so it is caught here
        // and handed to the future.
        try {
            // A void result cannot be passed as an argument, so this case calls first and then
            // reports success.
            if constexpr (std::is_void_v<T>) {
                onSuccess(static_cast<JobType&>(*finished));
                done.succeed();
            } else {
                done.succeed(onSuccess(static_cast<JobType&>(*finished)));
            }
        } catch (const std::exception&) {
            // `current_exception` keeps the thrown type, so a caller can still catch
            // `SecretStoreError`.
            done.fail(std::current_exception());
        }
    });
    job->start();
    return done.future();
}

// What went wrong in words a user can act on; QtKeychain's own text is often only
// "Unknown error" when no secret service answers.
QString reasonOf(const QKeychain::Job& job)
{
    QString reason;
    switch (job.error()) {
    case QKeychain::NoBackendAvailable: reason = QStringLiteral("no secret service is available on this desktop"); break;
    case QKeychain::AccessDeniedByUser: reason = QStringLiteral("the user denied access"); break;
    case QKeychain::AccessDenied: reason = QStringLiteral("access was denied"); break;
    case QKeychain::NotImplemented: reason = QStringLiteral("this platform has no secure storage"); break;
    default: reason = QStringLiteral("the secret service failed"); break;
    }
    const QString detail = job.errorString();
    // Adds the library's text when it says something: "access was denied" with the detail "locked"
    // becomes "access was denied (locked)".
    if (!detail.isEmpty() && detail != QLatin1String("Unknown error"))
        reason += QStringLiteral(" (") + detail + u')';
    return reason;
}

[[noreturn]] void failWith(const QString& what, const QKeychain::Job& job)
{
    const QString reason = reasonOf(job);
    // The reason goes in twice, inside the full sentence and alone for `reason()`.
    throw SecretStoreError(QStringLiteral("The secure storage cannot %1 \"%2\": %3").arg(what, job.key(), reason), reason);
}

}  // namespace

QFuture<std::optional<QString>> KeychainSecretStore::read(const QString& key)
{
    return runJob<std::optional<QString>>(new QKeychain::ReadPasswordJob(m_options.service), key,
        [](QKeychain::ReadPasswordJob& job) -> std::optional<QString> {
            // Tested before the general error check, because a key without an entry is an ordinary
            // answer and not a failure.
            if (job.error() == QKeychain::EntryNotFound)
                return std::nullopt;
            if (job.error() != QKeychain::NoError)
                failWith(QStringLiteral("read"), job);
            return job.textData();
        });
}

QFuture<void> KeychainSecretStore::write(const QString& key, const QString& text)
{
    auto* job = new QKeychain::WritePasswordJob(m_options.service);
    job->setTextData(text);
    return runJob<void>(job, key, [](QKeychain::WritePasswordJob& written) {
        if (written.error() != QKeychain::NoError)
            failWith(QStringLiteral("keep"), written);
    });
}

QFuture<void> KeychainSecretStore::remove(const QString& key)
{
    return runJob<void>(new QKeychain::DeletePasswordJob(m_options.service), key, [](QKeychain::DeletePasswordJob& job) {
        // A missing entry counts as success, so removing a key twice works.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            failWith(QStringLiteral("forget"), job);
    });
}

}  // namespace kaliro
