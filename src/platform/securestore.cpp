/*
 * Keeps secrets behind two implementations of one interface. The keychain one creates a QtKeychain
 * job per call, lets runJob() carry it to its end, then reads the job's error and turns it into a
 * Result. The fake answers from a hash after an optional delay, with a failure if one is set. In
 * both, a missing key is an ordinary answer for read() and remove(), not an error.
 */
#include "platform/securestore.h"

#include "platform/logging.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>
#include <QPointer>

#include <memory>

#include <qt6keychain/keychain.h>

namespace corvane::platform {

namespace {
// Folds QtKeychain's codes into Error::Code; those not listed become Other, with the job's own
// text kept in the message. read() and remove() deal with EntryNotFound before coming here. Call
// it only for a job that failed, since NoError would also give Other.
Error keychainError(const QKeychain::Job *job)
{
    Error::Code code = Error::Code::Other;
    switch (job->error()) {
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied: code = Error::Code::Denied; break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: code = Error::Code::Unavailable; break;
    case QKeychain::EntryNotFound: code = Error::Code::NotFound; break;
    case QKeychain::CouldNotDeleteEntry: code = Error::Code::Io; break;
    default: break;
    }
    return Error{code, QStringLiteral("Keychain: %1").arg(job->errorString())};
}

// Runs a job to its end. Jobs delete themselves after finished(); the caller reads it before that.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    // Secrets never go to a plaintext file, whatever the platform offers.
    job->setInsecureFallback(false);
    // The callers hold the job in a unique_ptr and read its error and data after this returns, so
    // it must not delete itself: that would leave them a dangling pointer and a second delete.
    job->setAutoDelete(false);
    // A backend may finish inside start(); the flag catches that, the await everything else.
    bool done = false;
    // Connected before start(), or a finish inside start() would go unseen and the await below
    // would never resume.
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!done)
        co_await qCoro(job, &QKeychain::Job::finished);
}
} // namespace

SecureStore::~SecureStore() = default;

KeychainSecureStore::KeychainSecureStore(const QString &service, QObject *parent)
    : SecureStore(parent)
    , m_service(service)
{
}

QCoro::Task<Result<std::optional<QString>>> KeychainSecureStore::read(const QString &key)
{
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    // The key is used only before the first co_await, so the caller's reference need not last
    // until the keychain answers.
    job->setKey(key);
    co_await runJob(job.get());
    // Tested before the general error check: no entry is a successful Result holding std::nullopt.
    // Callers therefore check ok() first and the optional second.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::optional<QString>();
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcPlatform) << "Secure store read failed:" << job->errorString();
        co_return keychainError(job.get());
    }
    // An entry holding an empty text still gives a filled optional, which keeps it apart from a
    // missing one.
    co_return std::optional<QString>(job->textData());
}

QCoro::Task<Status> KeychainSecureStore::write(const QString &key, const QString &secret)
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(secret);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcPlatform) << "Secure store write failed:" << job->errorString();
        co_return keychainError(job.get());
    }
    co_return Status();
}

QCoro::Task<Status> KeychainSecureStore::remove(const QString &key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await runJob(job.get());
    // EntryNotFound passes as success because the entry is gone either way, so removing twice is
    // fine.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qCWarning(lcPlatform) << "Secure store delete failed:" << job->errorString();
        co_return keychainError(job.get());
    }
    co_return Status();
}

QCoro::Task<void> FakeSecureStore::answerDelay() const
{
    // With no delay set, no timer is started and the operation does not wait.
    if (m_delayMs <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(m_delayMs);
    co_await timer;
}

QCoro::Task<Result<std::optional<QString>>> FakeSecureStore::read(const QString &keyRef)
{
    const QString key = keyRef; // the caller's reference may not outlive the delay
    co_await answerDelay();
    ++m_reads;
    // Looked at after the delay, so a failure set or cleared while the answer is pending decides
    // this one too.
    if (m_failure) {
        const auto failure = *m_failure; // co_return of the member would move it out
        co_return failure;
    }
    const auto it = m_entries.constFind(key);
    co_return it == m_entries.constEnd() ? std::optional<QString>() : std::optional<QString>(*it);
}

QCoro::Task<Status> FakeSecureStore::write(const QString &keyRef, const QString &secretRef)
{
    // Copied before the wait for the same reason as in read(): both references may be gone when it
    // ends.
    const QString key = keyRef;
    const QString secret = secretRef;
    co_await answerDelay();
    if (m_failure) {
        const auto failure = *m_failure; // co_return of the member would move it out
        co_return failure;
    }
    m_entries.insert(key, secret);
    co_return Status();
}

QCoro::Task<Status> FakeSecureStore::remove(const QString &keyRef)
{
    const QString key = keyRef;
    co_await answerDelay();
    if (m_failure) {
        const auto failure = *m_failure; // co_return of the member would move it out
        co_return failure;
    }
    // QHash ignores a key it does not hold, which gives the same success as the keychain store.
    m_entries.remove(key);
    co_return Status();
}

} // namespace corvane::platform
