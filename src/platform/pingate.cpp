/*
 * Takes PIN attempts, counts the wrong ones in a row and pauses further attempts after too many.
 * check() loads the shared count, asks retryAfterMs(), reads and compares the PIN, then goes to
 * recordWrong() or clearAttempts(), which change the count in memory before they save it. A first
 * PIN and a changed one both end in store(), once readPin() found none or check() accepted the
 * current one. The count lives in one Attempts object per secure store, so a wrong PIN given to
 * one gate also holds up the others.
 */
#include "platform/pingate.h"

#include "platform/clock.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace corvane::platform {

struct PinGate::Attempts {
    bool loaded = false;
    int failures = 0;
    // Full length of the pause; load() and retryAfterMs() use it as the upper bound of what can be
    // left.
    qint64 pauseMs = 0;
    // The pause still left at atMs, a time of the monotonic clock of the boot named.
    qint64 remainingMs = 0;
    qint64 atMs = 0;
    QString boot;
    // The wall clock at atMs: the pause ends only once both clocks say so, unless the date was
    // set back (then the monotonic clock alone counts).
    qint64 atWallMs = 0;
};

namespace {

// Every gate over one secure store sees the same count at once; the last one gone drops it, and
// a gate made afterwards (the program after a restart) reads it again from the store.
std::shared_ptr<PinGate::Attempts> attemptsFor(const SecureStore *secrets)
{
    // Weak pointers, so that this table does not keep a count alive after its last gate; an
    // expired entry is replaced on the next lookup.
    static QHash<const SecureStore *, std::weak_ptr<PinGate::Attempts>> shared;
    std::shared_ptr<PinGate::Attempts> attempts = shared.value(secrets).lock();
    if (!attempts) {
        attempts = std::make_shared<PinGate::Attempts>();
        shared.insert(secrets, attempts);
    }
    return attempts;
}

} // namespace

QString PinGate::bootId()
{
    // Read once, since the id cannot change while the program runs. It is empty when the file does
    // not open, which load() treats like another boot.
    static const QString id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
    }();
    return id;
}

PinGate::PinGate(PrefsStore &prefs, SecureStore &secrets, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_secrets(secrets)
    , m_attempts(attemptsFor(&secrets))
{
}

PinGate::~PinGate() = default;

bool PinGate::isValidPin(const QString &pin)
{
    // Compares with '0' to '9' because QChar::isDigit() would also take the digits of other
    // scripts.
    return pin.size() == kPinLength && std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool PinGate::sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The lengths go in first: a shorter secret is padded with zeros below, so without this a text
    // and the same text with a trailing NUL would compare equal. The loop does not stop at the
    // first difference.
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? uchar(x[i]) : 0;
        const unsigned char cy = i < y.size() ? uchar(y[i]) : 0;
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}

QCoro::Task<Status> PinGate::load()
{
    std::shared_ptr<Attempts> attempts = m_attempts;
    if (attempts->loaded)
        co_return Status();
    const QString key = kAttemptsKey;
    const Result<std::optional<QString>> stored = co_await m_secrets.read(key);
    if (!stored.ok())
        co_return stored.error();
    // Another load may have finished during the read. Filling in the stored values now would wipe
    // out a wrong PIN counted since.
    if (attempts->loaded)
        co_return Status();
    const qint64 now = Clock::instance().nowMs();
    bool rewrite = false;
    if (stored.value() && !stored.value()->isEmpty()) {
        const QJsonObject o = QJsonDocument::fromJson(stored.value()->toUtf8()).object();
        // The clamps keep a damaged record within what recordWrong() can produce for the pause: at
        // most 30,000 ms doubled ten times, 30,720,000 ms (about eight and a half hours), with no
        // more left than its full length.
        attempts->failures = int(std::clamp<qint64>(o.value(u"failures").toInteger(), 0, 1'000'000));
        attempts->pauseMs = std::clamp<qint64>(o.value(u"pauseMs").toInteger(), 0, kFirstPauseMs << kMaxDoublings);
        attempts->remainingMs = std::clamp<qint64>(o.value(u"remainingMs").toInteger(), 0, attempts->pauseMs);
        attempts->atMs = o.value(u"atMs").toInteger();
        attempts->boot = o.value(u"boot").toString();
        attempts->atWallMs = o.value(u"atWallMs").toInteger();
    }
    // What older versions kept in the preferences: a count only adds to the one here, and at most
    // up to the first pause (anyone can write the preferences, and a count there could otherwise
    // lock the user out for hours).
    const int older = int(std::clamp<qint64>(m_prefs.getInt(kFailuresPref).value_or(0), 0, kFreeAttempts));
    if (older > attempts->failures) {
        attempts->failures = older;
        if (older >= kFreeAttempts) {
            // older is at most kFreeAttempts here, so the shift is 0 and the pause is the first
            // one, 30 s.
            attempts->pauseMs = kFirstPauseMs << std::min(older - kFreeAttempts, kMaxDoublings);
            attempts->remainingMs = attempts->pauseMs;
            attempts->atMs = now;
            attempts->atWallMs = Clock::instance().now().toMSecsSinceEpoch();
            attempts->boot = bootId();
        }
        rewrite = true;
    }
    for (const QLatin1StringView pref : {kFailuresPref, kPausedUntilPref, kPauseLengthPref}) {
        if (m_prefs.contains(pref))
            m_prefs.remove(pref);
    }
    // Another boot (or no way to tell): the monotonic clock started again, and what was left of
    // the pause counts from now.
    if (attempts->remainingMs > 0 && (attempts->boot.isEmpty() || attempts->boot != bootId() || attempts->atMs > now)) {
        // Only the starting point moves, on both clocks. The new boot id is saved with it, so that
        // a later load in the same boot does not start the pause over.
        attempts->atMs = now;
        attempts->atWallMs = Clock::instance().now().toMSecsSinceEpoch();
        attempts->boot = bootId();
        rewrite = true;
    }
    // Set before the save: if writing fails, the caller gets the error but the count in memory
    // stands, and later loads do not read over it.
    attempts->loaded = true;
    if (rewrite)
        co_return co_await saveAttempts();
    co_return Status();
}

QCoro::Task<Status> PinGate::saveAttempts()
{
    const QString key = kAttemptsKey;
    // No record stands for a count of zero: load() leaves the defaults when it finds none.
    if (m_attempts->failures == 0) {
        const Status removed = co_await m_secrets.remove(key);
        co_return removed;
    }
    const QJsonObject o{{QStringLiteral("failures"), m_attempts->failures},
                        {QStringLiteral("pauseMs"), m_attempts->pauseMs},
                        {QStringLiteral("remainingMs"), m_attempts->remainingMs},
                        {QStringLiteral("atMs"), m_attempts->atMs},
                        {QStringLiteral("atWallMs"), m_attempts->atWallMs},
                        {QStringLiteral("boot"), m_attempts->boot}};
    // A failure is logged here because recordWrong() and clearAttempts() drop the status.
    const Status written = co_await m_secrets.write(key, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    if (!written.ok())
        qCWarning(lcPlatform) << "the count of wrong PINs could not be kept:" << written.error().message;
    co_return written;
}

QCoro::Task<Result<std::optional<QString>>> PinGate::readPin()
{
    if (const Status loaded = co_await load(); !loaded.ok())
        co_return loaded.error();
    const QString key = kPinKey;
    const Result<std::optional<QString>> stored = co_await m_secrets.read(key);
    if (!stored.ok())
        co_return stored.error();
    // An empty stored value counts as no PIN and falls through to the legacy preference.
    if (stored.value() && !stored.value()->isEmpty())
        co_return stored.value();
    const QString legacy = m_prefs.getString(kLegacyPinPref).value_or(QString());
    if (legacy.isEmpty())
        co_return std::optional<QString>();
    // Written before the preference is removed, so a failed write leaves the PIN where the next
    // call finds it again.
    const Status moved = co_await m_secrets.write(key, legacy);
    if (!moved.ok())
        co_return moved.error();
    m_prefs.remove(kLegacyPinPref);
    qCInfo(lcPlatform) << "moved the PIN into the secure store";
    co_return std::optional<QString>(legacy);
}

QCoro::Task<Result<bool>> PinGate::hasPin()
{
    const Result<std::optional<QString>> pin = co_await readPin();
    if (!pin.ok())
        co_return pin.error();
    co_return pin.value().has_value();
}

QCoro::Task<Status> PinGate::store(QString pin)
{
    const QString key = kPinKey;
    // Nothing else changes until the new PIN is written; on failure the legacy preference and the
    // count stay as they were.
    const Status written = co_await m_secrets.write(key, pin);
    if (!written.ok())
        co_return written;
    m_prefs.remove(kLegacyPinPref);
    // Cleared before the signal, so whoever receives pinChanged() finds no failures and no pause.
    co_await clearAttempts();
    emit pinChanged();
    co_return Status();
}

QCoro::Task<Status> PinGate::setUp(QString pin)
{
    if (!isValidPin(pin))
        co_return Error{Error::Code::Invalid, QStringLiteral("a PIN is four digits")};
    const Result<std::optional<QString>> existing = co_await readPin();
    if (!existing.ok())
        co_return existing.error();
    if (existing.value())
        co_return Error{Error::Code::Denied, QStringLiteral("a PIN is set already")};
    co_return co_await store(pin);
}

QCoro::Task<Status> PinGate::change(QString current, QString newPin)
{
    // Checked before the current PIN, so that a malformed new one does not use up an attempt.
    if (!isValidPin(newPin))
        co_return Error{Error::Code::Invalid, QStringLiteral("a PIN is four digits")};
    // This is a full attempt: a wrong current PIN counts and can start the pause.
    const Result<Check> checked = co_await check(current);
    if (!checked.ok())
        co_return checked.error();
    switch (checked.value()) {
    case Check::Correct:
        break;
    case Check::NoPin:
        co_return Error{Error::Code::NotFound, QStringLiteral("no PIN is set")};
    case Check::Wrong:
    case Check::Paused:
        co_return Error{Error::Code::Denied, QStringLiteral("the current PIN was not accepted")};
    }
    co_return co_await store(newPin);
}

int PinGate::failures() const
{
    return m_attempts->failures;
}

qint64 PinGate::retryAfterMs() const
{
    const Attempts &a = *m_attempts;
    if (a.remainingMs <= 0 || a.pauseMs <= 0)
        return 0;
    const qint64 monotonic = std::max<qint64>(0, Clock::instance().nowMs() - a.atMs);
    // A monotonic clock started ahead (a program run in a time namespace of its own) is not
    // enough: the wall clock has to agree, unless it was set back.
    const qint64 wall = Clock::instance().now().toMSecsSinceEpoch() - a.atWallMs;
    // The slower clock decides. With 30 s left at the start, 40 s gone by the monotonic clock and
    // 10 s by the wall clock, 20 s remain; had the date been set back, the 40 s would count and
    // the pause be over.
    const qint64 elapsed = wall < 0 ? monotonic : std::min(monotonic, wall);
    return std::clamp<qint64>(a.remainingMs - elapsed, 0, a.pauseMs);
}

QCoro::Task<void> PinGate::recordWrong()
{
    Attempts &a = *m_attempts;
    a.failures += 1;
    if (a.failures >= kFreeAttempts) {
        // The fifth wrong PIN pauses for 30 s, the sixth for 60 s, the seventh for 120 s; from the
        // fifteenth on the length stays at its maximum.
        a.pauseMs = kFirstPauseMs << std::min(a.failures - kFreeAttempts, kMaxDoublings);
        a.remainingMs = a.pauseMs;
        a.atMs = Clock::instance().nowMs();
        a.atWallMs = Clock::instance().now().toMSecsSinceEpoch();
        a.boot = bootId();
        qCInfo(lcPlatform) << a.failures << "wrong PINs in a row: attempts pause for" << a.pauseMs / 1000 << "s";
    }
    // The count and the pause are already changed when this waits, so other gates over the same
    // store see them at once.
    co_await saveAttempts();
}

QCoro::Task<void> PinGate::clearAttempts()
{
    // Spares a right PIN with nothing counted a write to the secure store.
    if (m_attempts->failures == 0 && m_attempts->remainingMs == 0)
        co_return;
    *m_attempts = Attempts();
    // A fresh Attempts is marked unloaded; left so, the next load() could bring back the old
    // record while its removal is still under way.
    m_attempts->loaded = true;
    co_await saveAttempts();
}

QCoro::Task<Result<PinGate::Check>> PinGate::check(QString pin)
{
    // The gate may be destroyed during either wait below; its members are touched again only after
    // self is tested.
    QPointer<PinGate> self(this);
    const Status loaded = co_await load();
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!loaded.ok())
        co_return loaded.error();
    if (retryAfterMs() > 0)
        co_return Check::Paused;
    const Result<std::optional<QString>> stored = co_await readPin();
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return Check::NoPin;
    // An attempt that was waiting for the secure store while another one started the pause
    // does not count either way.
    if (retryAfterMs() > 0)
        co_return Check::Paused;
    if (sameSecret(pin, *stored.value())) {
        co_await clearAttempts();
        co_return Check::Correct;
    }
    // The attempt that starts the pause still answers Wrong; the next one answers Paused.
    co_await recordWrong();
    co_return Check::Wrong;
}

} // namespace corvane::platform
