#include "platform/pingate.h"

#include "platform/clock.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

#include <QPointer>

#include <algorithm>

namespace corvane::platform {

namespace {

PinGate *g_gate = nullptr;

} // namespace

PinGate::PinGate(PrefsStore &prefs, SecureStore &secrets, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_secrets(secrets)
{
}

PinGate::~PinGate()
{
    if (g_gate == this)
        g_gate = nullptr;
}

PinGate &PinGate::instance()
{
    if (!g_gate) {
        static PinGate fallback(PrefsStore::instance(), SecureStore::instance());
        return fallback;
    }
    return *g_gate;
}

void PinGate::setInstance(PinGate *gate)
{
    g_gate = gate;
}

bool PinGate::isValidPin(const QString &pin)
{
    return pin.size() == kPinLength && std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool PinGate::sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? uchar(x[i]) : 0;
        const unsigned char cy = i < y.size() ? uchar(y[i]) : 0;
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}

QCoro::Task<Result<std::optional<QString>>> PinGate::readPin()
{
    const QString key = kPinKey;
    const Result<std::optional<QString>> stored = co_await m_secrets.read(key);
    if (!stored.ok())
        co_return stored.error();
    if (stored.value() && !stored.value()->isEmpty())
        co_return stored.value();
    const QString legacy = m_prefs.getString(kLegacyPinPref).value_or(QString());
    if (legacy.isEmpty())
        co_return std::optional<QString>();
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
    const Status written = co_await m_secrets.write(key, pin);
    if (!written.ok())
        co_return written;
    m_prefs.remove(kLegacyPinPref);
    clearAttempts();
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
    if (!isValidPin(newPin))
        co_return Error{Error::Code::Invalid, QStringLiteral("a PIN is four digits")};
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
    return int(std::max<qint64>(0, m_prefs.getInt(kFailuresPref).value_or(0)));
}

qint64 PinGate::retryAfterMs() const
{
    const qint64 until = m_prefs.getInt(kPausedUntilPref).value_or(0);
    const qint64 length = m_prefs.getInt(kPauseLengthPref).value_or(0);
    if (until <= 0 || length <= 0)
        return 0;
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    return std::clamp<qint64>(until - now, 0, length);
}

void PinGate::recordWrong()
{
    const int wrong = failures() + 1;
    if (wrong >= kFreeAttempts) {
        const qint64 length = kFirstPauseMs << std::min(wrong - kFreeAttempts, kMaxDoublings);
        m_prefs.setInt(kPauseLengthPref, length);
        m_prefs.setInt(kPausedUntilPref, Clock::instance().now().toMSecsSinceEpoch() + length);
        qCInfo(lcPlatform) << wrong << "wrong PINs in a row: attempts pause for" << length / 1000 << "s";
    }
    m_prefs.setInt(kFailuresPref, wrong);
}

void PinGate::clearAttempts()
{
    if (m_prefs.contains(kFailuresPref))
        m_prefs.remove(kFailuresPref);
    if (m_prefs.contains(kPausedUntilPref))
        m_prefs.remove(kPausedUntilPref);
    if (m_prefs.contains(kPauseLengthPref))
        m_prefs.remove(kPauseLengthPref);
}

QCoro::Task<Result<PinGate::Check>> PinGate::check(QString pin)
{
    if (retryAfterMs() > 0)
        co_return Check::Paused;
    QPointer<PinGate> self(this);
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
        clearAttempts();
        co_return Check::Correct;
    }
    recordWrong();
    co_return Check::Wrong;
}

} // namespace corvane::platform
