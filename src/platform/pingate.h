#pragma once

#include "platform/result.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace corvane::platform {

class PrefsStore;
class SecureStore;

// The one gate in front of the user's four-digit PIN, shared by the app lock and the locked
// folder: the PIN itself (in the secure store, never in the preferences), one count of wrong
// PINs in a row and one pause after too many, both kept beside the PIN in the secure store so
// that neither a restart nor an edited preferences file resets them, and one constant-time
// comparison. The pause runs on the system's monotonic clock, which setting the date does not
// move, and ends only once the wall clock agrees (unless the date was set back); across a reboot
// (a new monotonic clock) the part of the pause still left starts again. Whether a
// PIN still has to be set up is decided here too: setting one up is refused once one exists.
class PinGate : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kPinKey{"corvane_locked_folder_pin_v2"};
    // Where older versions kept the PIN in the clear; moved into the secure store when read.
    static constexpr QLatin1StringView kLegacyPinPref{"locked_folder_pin"};
    // The count of wrong PINs and the pause, in the secure store.
    static constexpr QLatin1StringView kAttemptsKey{"corvane_pin_gate_attempts_v1"};
    // Where older versions kept the count and the pause; taken over once and removed.
    static constexpr QLatin1StringView kFailuresPref{"pin_gate_failures"};
    static constexpr QLatin1StringView kPausedUntilPref{"pin_gate_paused_until_ms"};
    static constexpr QLatin1StringView kPauseLengthPref{"pin_gate_pause_ms"};
    static constexpr int kPinLength = 4;
    // Wrong PINs in a row that start the pause; each further wrong PIN doubles it.
    static constexpr int kFreeAttempts = 5;
    static constexpr qint64 kFirstPauseMs = 30'000;
    static constexpr int kMaxDoublings = 10;

    PinGate(PrefsStore &prefs, SecureStore &secrets, QObject *parent = nullptr);
    ~PinGate() override;

    // Exactly four digits.
    static bool isValidPin(const QString &pin);
    // Compares two secrets in time that depends on neither.
    static bool sameSecret(const QString &a, const QString &b);

    // The PIN, or nothing when none was set. A PIN still in the legacy preference is written to
    // the secure store and the preference removed. Errors of the secure store reach the caller.
    QCoro::Task<Result<std::optional<QString>>> readPin();
    // Whether a PIN exists: the locked folder sets one up when not, and unlocks otherwise.
    QCoro::Task<Result<bool>> hasPin();
    // The first PIN. Invalid unless isValidPin; Denied when a PIN exists already (changing one
    // goes through change(), which checks the current PIN).
    QCoro::Task<Status> setUp(QString pin);
    // Replaces the PIN after check(current) answered Correct; the answer of that check otherwise
    // (Denied for a wrong or paused check, NotFound without a PIN).
    QCoro::Task<Status> change(QString current, QString newPin);

    enum class Check { Correct,
                       Wrong,
                       NoPin,
                       Paused };
    // One attempt. While paused every attempt answers Paused and is not compared. A wrong PIN
    // counts; the kFreeAttempts-th wrong one in a row starts the pause; the right one clears both.
    QCoro::Task<Result<Check>> check(QString pin);

    // Reads the count and the pause from the secure store (once for every gate over it; readPin,
    // hasPin and check do it first).
    QCoro::Task<Status> load();

    // Wrong PINs in a row (as last loaded or counted).
    int failures() const;
    // Milliseconds until attempts are taken again; 0 when they are taken now.
    qint64 retryAfterMs() const;

    // What the gates over one secure store share: the count and the pause.
    struct Attempts;
    // The id of this boot of the system, which the monotonic clock counts from.
    static QString bootId();

signals:
    // A PIN was set up or changed.
    void pinChanged();

private:
    QCoro::Task<Status> store(QString pin);
    QCoro::Task<void> recordWrong();
    QCoro::Task<void> clearAttempts();
    QCoro::Task<Status> saveAttempts();

    PrefsStore &m_prefs;
    SecureStore &m_secrets;
    std::shared_ptr<Attempts> m_attempts;
};

} // namespace corvane::platform
