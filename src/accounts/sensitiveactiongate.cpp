/*
 * Decides whether a sensitive action may go ahead by trying a recent success, then the platform's
 * authentication, then the PIN. The PIN and set-up steps are coroutines that emit a request and
 * sleep until the dialog side answers through submitPin(), cancelPin() or answerSetup(). The open
 * flag joins the two halves: callers that reach the PIN step while it is set wait for the same
 * pinFinished. The gate may be destroyed during a wait, so members are used again after a check of
 * a QPointer.
 */
#include "accounts/sensitiveactiongate.h"

#include "accounts/views.h"
#include "uikit/qmltables.h"
#include "accounts/logging.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/pingate.h"
#include "platform/appnavigator.h"
#include "platform/localauth.h"
#include "platform/zone.h"

#include <QPointer>

#include <algorithm>
#include <QQmlEngine>

#include <QCoroSignal>

namespace corvane::accounts {

namespace {

QString lockedText(const char *key)
{
    return i18n::catalogText(QStringLiteral("locked_folder"), QString::fromLatin1(key));
}

const QUrl kLockedFolderPage{QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml")};

} // namespace

SensitiveActionGate::SensitiveActionGate(platform::PinGate &pins, platform::LocalAuth *localAuth, QObject *parent)
    : QObject(parent)
    , m_pins(pins)
    , m_localAuth(localAuth)
{
}

SensitiveActionGate::~SensitiveActionGate() = default;

SensitiveActionGate *SensitiveActionGate::create(QQmlEngine *engine, QJSEngine *)
{
    SensitiveActionGate *gate = &uikit::engineTable<GateDialogs>(*engine, "SensitiveActionGate").gate;
    // Without this the engine would take the singleton as its own and delete it, although the
    // dialogs table holds it.
    QQmlEngine::setObjectOwnership(gate, QQmlEngine::CppOwnership);
    return gate;
}

void SensitiveActionGate::setPinOpen(bool open)
{
    if (m_pinOpen == open)
        return;
    m_pinOpen = open;
    emit pinDialogOpenChanged();
}

QCoro::Task<bool> SensitiveActionGate::authenticate(QString reason)
{
    QPointer<SensitiveActionGate> self(this);
    const qint64 now = platform::Clock::instance().nowMs();
    // A success at 10 000 ms holds up to 69 999 and has run out at 70 000. Passing this way does
    // not renew the time.
    if (m_lastSuccessMs && now - *m_lastSuccessMs < kTrustMs)
        co_return true;

    const auto pin = co_await m_pins.readPin();
    if (!self)
        co_return false;
    if (!pin.ok()) {
        // An unreadable PIN store lets nothing through; the caller does nothing further.
        qCWarning(lcAccounts).noquote() << "SensitiveActionGate: the PIN store cannot be read:" << pin.error().message;
        co_return false;
    }
    if (!pin.value() || pin.value()->isEmpty()) {
        // The wait begins before the signal goes out, so an answer given from inside the emit is
        // not missed.
        auto answer = qCoro(this, &SensitiveActionGate::setupAnswered);
        emit setupRequested();
        const bool setUp = co_await answer;
        if (self && setUp) {
            emit lockedFolderRequested();
            platform::AppNavigator::instance().push(kLockedFolderPage);
        }
        // Choosing to set up a PIN still refuses this request; the action has to be asked for
        // again.
        co_return false;
    }

    bool passed = co_await tryBiometric(reason);
    if (!self)
        co_return false;
    // Any outcome but Success, a missing or unsupported authenticator included, leads to the PIN.
    if (!passed)
        passed = co_await askPin(reason);
    if (!self || !passed)
        co_return false;
    // Read again, because the prompts may have taken long and the window counts from the success,
    // not from the request.
    m_lastSuccessMs = platform::Clock::instance().nowMs();
    co_return true;
}

QCoro::Task<bool> SensitiveActionGate::tryBiometric(QString reason)
{
    if (!m_localAuth)
        co_return false;
    QPointer<SensitiveActionGate> self(this);
    platform::LocalAuth *auth = m_localAuth;
    if (!co_await auth->isSupported() || !self)
        co_return false;
    // No member is used after this wait; the caller checks that the gate still exists.
    const platform::LocalAuth::Outcome outcome = co_await auth->authenticate(reason);
    if (outcome == platform::LocalAuth::Outcome::Error)
        qCWarning(lcAccounts) << "SensitiveActionGate: biometric general error";
    co_return outcome == platform::LocalAuth::Outcome::Success;
}

QCoro::Task<bool> SensitiveActionGate::askPin(QString reason)
{
    auto finished = qCoro(this, &SensitiveActionGate::pinFinished);
    if (!m_pinOpen) {
        setPinOpen(true);
        emit pinRequested(reason);
    }
    // A caller that asks while the dialog is open shares its outcome.
    co_return co_await finished;
}

void SensitiveActionGate::submitPin(const QString &digits)
{
    // An entry sent while another is being checked is dropped, not queued.
    if (!m_pinOpen || m_checking)
        return;
    platform::Zone::spawn(checkEntry(digits));
}

QCoro::Task<> SensitiveActionGate::checkEntry(QString digits)
{
    QPointer<SensitiveActionGate> self(this);
    m_checking = true;
    const auto check = co_await m_pins.check(digits);
    if (!self)
        co_return;
    // Cleared before the test for a closed dialog: after a cancel during the check the flag would
    // otherwise stay set and block later entries.
    m_checking = false;
    // A cancel has already sent pinFinished(false), so the result is dropped, even a right PIN.
    if (!m_pinOpen)
        co_return;
    if (!check.ok()) {
        qCWarning(lcAccounts).noquote() << "SensitiveActionGate: the PIN could not be checked:" << check.error().message;
        emit pinRefused(lockedText("locked_error_prefix") + QStringLiteral(": ") + check.error().message);
        co_return;
    }
    switch (check.value()) {
    case platform::PinGate::Check::Correct:
        // Closed before the signal: a caller that asks again from inside the emit must find the
        // dialog closed, or it would request none and just wait.
        setPinOpen(false);
        emit pinFinished(true);
        co_return;
    case platform::PinGate::Check::NoPin:
        setPinOpen(false);
        emit pinFinished(false);
        co_return;
    // pinFinished is not sent, so the waiting callers sleep on while the user tries again.
    case platform::PinGate::Check::Wrong:
        emit pinRefused(lockedText("incorrect_pin"));
        co_return;
    // The wait is rounded up to whole seconds and is at least 1: 1001 ms gives 2, and 0 ms gives
    // 1.
    case platform::PinGate::Check::Paused:
        // While paused the entry is not compared at all: the dialog tells how long to wait.
        emit pinRefused(i18n::catalogText(QStringLiteral("locked_folder"), QStringLiteral("try_again_in"), {{QStringLiteral("seconds"), QString::number(std::max<qint64>(1, (m_pins.retryAfterMs() + 999) / 1000))}}));
        co_return;
    }
}

void SensitiveActionGate::cancelPin()
{
    if (!m_pinOpen)
        return;
    setPinOpen(false);
    emit pinFinished(false);
}

void SensitiveActionGate::answerSetup(bool setUp) { emit setupAnswered(setUp); }

QCoro::Task<bool> SensitiveActionGate::guardAndPush(QString reason, QUrl page, QVariantMap properties)
{
    QPointer<SensitiveActionGate> self(this);
    const bool passed = co_await authenticate(reason);
    if (!self || !passed)
        co_return false;
    platform::AppNavigator::instance().push(page, properties);
    co_return true;
}

void SensitiveActionGate::openGuarded(const QString &reason, const QUrl &page)
{
    // The values are parameters and not captures: parameters are copied into the coroutine's
    // frame, while captures would go with the temporary lambda at the first wait.
    platform::Zone::spawn([](SensitiveActionGate *gate, QString r, QUrl p) -> QCoro::Task<> {
        co_await gate->guardAndPush(r, p);
    }(this, reason, page));
}

} // namespace corvane::accounts
