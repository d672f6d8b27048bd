#pragma once

#include "platform/result.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {

// Where secrets live (PIN, passwords, cards, sign-in cookies, refresh tokens, API keys): the
// system keychain, never the preferences file. The composition root makes the keychain one and hands
// it to every service that holds a secret; tests hand FakeSecureStore. A keychain that is missing,
// locked or refuses is an error result: there is no plaintext fallback.
class SecureStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SecureStore() override;

    // std::nullopt when there is no entry for key.
    virtual QCoro::Task<Result<std::optional<QString>>> read(const QString &key) = 0;
    virtual QCoro::Task<Status> write(const QString &key, const QString &secret) = 0;
    // Removing a key that is not there succeeds.
    virtual QCoro::Task<Status> remove(const QString &key) = 0;
};

// The system keychain through QtKeychain: the Secret Service (GNOME Keyring, KWallet) here, the
// credential store on Windows. Entries are filed under service (one name for the whole program).
class KeychainSecureStore : public SecureStore {
    Q_OBJECT
public:
    explicit KeychainSecureStore(const QString &service = QStringLiteral("Corvane"), QObject *parent = nullptr);

    QCoro::Task<Result<std::optional<QString>>> read(const QString &key) override;
    QCoro::Task<Status> write(const QString &key, const QString &secret) override;
    QCoro::Task<Status> remove(const QString &key) override;

private:
    QString m_service;
};

// In memory, for tests. failNext() makes the next operations fail the way a locked keychain does.
class FakeSecureStore : public SecureStore {
    Q_OBJECT
public:
    using SecureStore::SecureStore;

    QCoro::Task<Result<std::optional<QString>>> read(const QString &key) override;
    QCoro::Task<Status> write(const QString &key, const QString &secret) override;
    QCoro::Task<Status> remove(const QString &key) override;

    // Every operation fails with error until cleared with std::nullopt.
    void setFailure(std::optional<Error> error) { m_failure = std::move(error); }
    // Each operation answers after this long, as the keychain does over the session bus; the
    // entries are read and written when the answer comes.
    void setAnswerDelayMs(int ms) { m_delayMs = ms; }
    const QHash<QString, QString> &entries() const { return m_entries; }
    // Reads answered so far (failed ones included).
    int reads() const { return m_reads; }

private:
    QCoro::Task<void> answerDelay() const;

    QHash<QString, QString> m_entries;
    std::optional<Error> m_failure;
    int m_delayMs = 0;
    int m_reads = 0;
};

} // namespace corvane::platform
