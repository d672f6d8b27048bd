/*
 * Decides when the app's lock screen shows and keeps desktop commands from running behind it.
 * Losing focus locks, and regaining it starts attemptUnlock(), which uses local authentication
 * where supported and otherwise the PIN entry. The gate copies its locked state into a shared
 * AppLockStatus, which the command gate reads on each call. For a gate made by QML, classBegin()
 * must supply the PIN gate and status before componentComplete() starts bootstrap(). Coroutines
 * that touch the gate after a wait hold a QPointer, because the screen can be destroyed meanwhile.
 */
#include "shell/applockgate.h"

#include "channels/channelnames.h"
#include "platform/desktoplayers.h"
#include "platform/lifecycle.h"
#include "platform/pingate.h"
#include "shell/logging.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "platform/zone.h"
#include "uikit/qmltables.h"

#include <QJSEngine>

#include <algorithm>

namespace corvane::shell {

namespace {

// Here there is no Windows Hello: the PIN is the only way to unlock.
class NoLocalAuth : public LocalAuth {
public:
    // This false makes attemptUnlock() skip authenticate() and go straight to the PIN entry.
    QCoro::Task<bool> isSupported() override { co_return false; }
    QCoro::Task<Outcome> authenticate(QString) override { co_return Outcome::Error; }
};

} // namespace

void AppLockSetting::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

AppLockStatus *AppLockStatus::create(QQmlEngine *engine, QJSEngine *)
{
    AppLockStatus *status = &uikit::engineTable<AppLockViews>(*engine, "AppLockStatus").status;
    // The status belongs to C++ and is shared with the gates, so the engine must not delete it
    // when it lets go of the singleton.
    QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    return status;
}

void AppLockStatus::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    emit lockedChanged();
}

// Returned by reference so the defaults can be replaced. That has to happen before a gate is
// built, because the gate binds to the pointed-to objects in its constructor and does not look
// again.
AppLockServices &AppLockServices::current()
{
    static NoLocalAuth noAuth;
    static AppLockSetting setting;
    static AppLockServices services{&noAuth, &setting};
    return services;
}

AppLockGateState::AppLockGateState(QObject *parent)
    : QObject(parent)
    , m_auth(*AppLockServices::current().localAuth)
    , m_setting(*AppLockServices::current().setting)
{
}

// Connects everything at once but reads nothing yet: the gate knows no way to unlock until
// bootstrap() or refreshPin() has run, so the caller starts bootstrap() itself.
AppLockGateState::AppLockGateState(LocalAuth &auth, platform::PinGate &pins, AppLockSetting &setting,
                                   platform::Lifecycle &lifecycle, AppLockStatus &status, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_setting(setting)
    , m_status(&status)
{
    takePins(pins);
    follow(lifecycle);
}

void AppLockGateState::follow(platform::Lifecycle &lifecycle)
{
    connect(&m_setting, &AppLockSetting::enabledChanged, this, &AppLockGateState::handleEnabledChanged);
    connect(&lifecycle, &platform::Lifecycle::focusChanged, this, &AppLockGateState::handleFocusChanged);
}

void AppLockGateState::takePins(platform::PinGate &pins)
{
    m_pins = &pins;
    // A PIN set up or changed in the locked folder counts at once.
    connect(m_pins, &platform::PinGate::pinChanged, this, [this] {
        // With the lock off the PIN store is left alone; the next loss of focus with the lock on
        // reads it.
        if (m_setting.enabled())
            platform::Zone::spawn(refreshPin());
    });
}

// The QML constructor leaves m_pins and m_status null, so this has to come before anything that
// reads the PIN or changes the state.
void AppLockGateState::classBegin()
{
    const AppLockViews views = uikit::tableOf<AppLockViews>(*this);
    takePins(views.pins);
    m_status = &views.status;
    follow(uikit::tableOf<platform::DesktopLayers>(*this).lifecycle);
}

AppLockGateState::~AppLockGateState()
{
    // The status outlives the gate. Left at locked, it would keep desktop commands blocked with no
    // lock screen to release them.
    if (m_locked && m_status)
        m_status->setLocked(false);
}

void AppLockGateState::componentComplete()
{
    platform::Zone::spawn(bootstrap());
}

QCoro::Task<> AppLockGateState::bootstrap()
{
    QPointer<AppLockGateState> self(this);
    bool supported = false;
    try {
        supported = co_await m_auth.isSupported();
    } catch (...) {
        // A failing support query counts as no local authentication, which leaves the PIN as the
        // way in.
        supported = false;
    }
    if (!self)
        co_return;
    // The keychain is asked only while the lock is on (asking may make it prompt); a PIN read later
    // counts from the next focus change.
    bool hasPin = false;
    if (m_setting.enabled())
        hasPin = co_await readHasPin();
    // Reading the PIN was a second wait, so the gate's existence is tested again before its
    // members are written.
    if (!self)
        co_return;
    m_biometricSupported = supported;
    m_hasPin = hasPin;
    // Locks only if there is a way to unlock. With the setting on, no local authentication and a
    // PIN, this is true; without the PIN it is false and the app opens.
    const bool lock = (m_biometricSupported || m_hasPin) && m_setting.enabled();
    setState(lock, false);
    if (lock)
        co_await attemptUnlock();
}

bool AppLockGateState::canLock() const { return m_setting.enabled() && (m_biometricSupported || m_hasPin); }

void AppLockGateState::handleFocusChanged(bool focused)
{
    m_appActive = focused;
    if (!m_appActive) {
        // Locks at once from what is already known, without waiting for the PIN read below. An
        // already locked gate is left alone, so an open PIN entry stays open.
        if (canLock() && !m_locked)
            setState(true, false);
        // A PIN set up after start-up (in the locked folder) counts from now on.
        if (m_setting.enabled())
            platform::Zone::spawn(refreshPin());
        return;
    }
    // Runs on each return of focus while locked; m_authInProgress keeps a second authentication
    // from starting when the prompt itself moved the focus.
    if (canLock() && m_locked)
        platform::Zone::spawn(attemptUnlock());
}

QCoro::Task<bool> AppLockGateState::readHasPin()
{
    // Any error counts as no PIN.
    const platform::Result<bool> has = co_await m_pins->hasPin();
    co_return has.ok() && has.value();
}

// Unlike readHasPin(), which turns an error into false, this keeps the last known answer when the
// read fails, so a passing error does not disable the lock.
QCoro::Task<> AppLockGateState::refreshPin()
{
    QPointer<AppLockGateState> self(this);
    // Reads can overlap, and only the newest may write: if read 1 finishes after read 2 has
    // started, its generation no longer matches and its answer is dropped.
    const quint64 generation = ++m_pinGeneration;
    const platform::Result<bool> has = co_await m_pins->hasPin();
    if (!has.ok())
        co_return; // keep what was known
    if (!self || generation != m_pinGeneration)
        co_return;
    const bool hadPin = m_hasPin;
    m_hasPin = has.value();
    if (m_hasPin != hadPin)
        emit changed();
    // Covers a PIN first discovered after focus was lost: handleFocusChanged() could not lock
    // then, so the lock is made up for here unless the user is already back.
    if (!m_appActive && canLock() && !m_locked)
        setState(true, false);
}

// Turning the setting off removes a showing lock screen. Turning it on does not lock at once; the
// next loss of focus does.
void AppLockGateState::handleEnabledChanged()
{
    if (!m_setting.enabled() && m_locked)
        setState(false, false);
}

// Every change of m_locked goes through here, which keeps the shared status equal to it. The
// status is set before changed(), so listeners find both in agreement.
void AppLockGateState::setState(bool locked, bool showPinEntry)
{
    if (locked == m_locked && showPinEntry == m_showPinEntry)
        return;
    m_locked = locked;
    m_showPinEntry = showPinEntry;
    if (m_status)
        m_status->setLocked(locked);
    emit changed();
}

QCoro::Task<> AppLockGateState::attemptUnlock()
{
    // The flag is set only around local authentication, so repeated presses or focus changes
    // cannot stack prompts.
    if (m_authInProgress)
        co_return;
    QPointer<AppLockGateState> self(this);
    if (m_biometricSupported) {
        m_authInProgress = true;
        emit changed();
        LocalAuth::Outcome outcome = LocalAuth::Outcome::Error;
        try {
            outcome = co_await m_auth.authenticate(i18n::BrowserExtraStrings::get(QStringLiteral("app_lock_locked_sub")));
        } catch (...) {
            outcome = LocalAuth::Outcome::Error;
        }
        if (!self)
            co_return;
        // Success unlocks. Any other outcome opens the PIN entry if there is a PIN, and otherwise
        // leaves the prompt for another try.
        if (outcome == LocalAuth::Outcome::Success)
            setState(false, false);
        else if (m_hasPin)
            setState(m_locked, true);
        m_authInProgress = false;
        emit changed();
        co_return;
    }
    // Without local authentication the PIN entry is the only step; with no PIN either, the state
    // stays as it is.
    if (m_hasPin)
        setState(m_locked, true);
}

void AppLockGateState::unlock() { platform::Zone::spawn(attemptUnlock()); }

void AppLockGateState::enterPin()
{
    if (m_locked)
        setState(true, true);
}

void AppLockGateState::backToPrompt()
{
    if (!m_locked)
        return;
    // The PIN entry is closed first, then unlocking starts over. Where only a PIN exists,
    // attemptUnlock() opens the entry again.
    setState(true, false);
    platform::Zone::spawn(attemptUnlock());
}

void AppLockGateState::onPinCompleted(const QString &digits)
{
    platform::Zone::spawn(checkPin(digits));
}

// The digits are taken by value, because a reference to the caller's string could dangle once the
// coroutine waits.
QCoro::Task<> AppLockGateState::checkPin(QString digits)
{
    QPointer<AppLockGateState> self(this);
    const platform::Result<platform::PinGate::Check> check = co_await m_pins->check(digits);
    // The lock may have been lifted during the check, for example by switching the setting off; a
    // late result must then neither shake the field nor change the state.
    if (!self || !m_locked)
        co_return;
    // A wrong PIN, one entered during the pause and a failing store all shake the field; the pause
    // also says how long it lasts.
    const bool paused = check.ok() && check.value() == platform::PinGate::Check::Paused;
    // Rounds the wait up to whole seconds and never shows less than one: 1500 ms gives (1500 +
    // 999) / 1000 = 2, and 0 ms gives 1. Any result other than a pause clears the earlier message.
    const QString message = paused ? i18n::catalogText(QStringLiteral("locked_folder"), QStringLiteral("try_again_in"), {{QStringLiteral("seconds"), QString::number(std::max<qint64>(1, (m_pins->retryAfterMs() + 999) / 1000))}})
                                   : QString();
    if (message != m_pinMessage) {
        m_pinMessage = message;
        emit changed();
    }
    // The error test comes first, since value() is meaningful only for a result that is ok.
    if (!check.ok() || check.value() != platform::PinGate::Check::Correct) {
        emit pinRejected();
        co_return;
    }
    setState(false, false);
}

void DesktopCommandGate::install(channels::ChannelRegistry &registry)
{
    // The handler captures this, so the gate must live as long as the registry can call it. The
    // downstream handler is looked up per call and may be set after installing.
    registry.setHandler(channels::kDesktopCommandsChannel,
                        [this](const channels::MethodCall &call, const channels::Responder &responder) {
                            if (m_status.locked()) {
                                qCDebug(lcShell) << "desktop command dropped while locked:" << call.method;
                                // A dropped command is answered as a success, so the sender gets a
                                // reply and no error. It is not queued and does not run after
                                // unlocking.
                                responder.success();
                                return;
                            }
                            if (!m_downstream) {
                                responder.notImplemented();
                                return;
                            }
                            m_downstream(call, responder);
                        });
}

} // namespace corvane::shell
