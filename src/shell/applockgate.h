#pragma once

#include "channels/methodchannel.h"
#include "platform/localauth.h"
#include "uikit/qmltables.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class Lifecycle;
class PinGate;
}

namespace corvane::shell {

// The lock asks the platform's local authentication first.
using platform::LocalAuth;

// The `appLockEnabled` browser preference as the gate sees it.
class AppLockSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void enabledChanged();

private:
    bool m_enabled = false;
};

// Whether any lock screen shows; the desktop-command gate and the shortcut host read it. The shell's
// install makes the program's one; QML reads the one of its engine's AppLockViews.
class AppLockStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
public:
    // The parent is given (null for none): QML makes no status of its own, it reads create's.
    explicit AppLockStatus(QObject *parent)
        : QObject(parent)
    {
    }
    static AppLockStatus *create(QQmlEngine *engine, QJSEngine *);
    bool locked() const { return m_locked; }
    void setLocked(bool locked);

signals:
    void lockedChanged();

private:
    bool m_locked = false;
};

// What the gates built by QML use; the composition root replaces the defaults.
struct AppLockServices {
    LocalAuth *localAuth = nullptr;
    AppLockSetting *setting = nullptr;
    static AppLockServices &current();
};

// The PIN gate of the lock screens an engine makes, attached to it by shell::install (the program's
// one gate, the locked folder's), and the status those screens set (the shell's one).
struct AppLockViews {
    platform::PinGate &pins;
    AppLockStatus &status;
};
inline void attachAppLock(QQmlEngine &engine, AppLockViews views) { uikit::attachTable(engine, views); }

// The lock screen over the whole app: locks when the app loses focus or is hidden while the lock is
// on and a way to unlock exists, and unlocks after local authentication or the right PIN. The app
// below stays mounted.
class AppLockGateState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool showPinEntry READ showPinEntry NOTIFY changed)
    Q_PROPERTY(bool biometricSupported READ biometricSupported NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(bool authInProgress READ authInProgress NOTIFY changed)
    // What the PIN entry says under the field: the wait during the pause, or nothing.
    Q_PROPERTY(QString pinMessage READ pinMessage NOTIFY changed)
public:
    // As QML makes it: the PIN gate comes from its engine's AppLockViews and the focus it follows
    // from its engine's desktop layers (platform::DesktopLayers), both read in classBegin.
    explicit AppLockGateState(QObject *parent = nullptr);
    // Follows the focus that lifecycle reports.
    AppLockGateState(LocalAuth &auth, platform::PinGate &pins, AppLockSetting &setting, platform::Lifecycle &lifecycle,
                     AppLockStatus &status, QObject *parent = nullptr);
    ~AppLockGateState() override;

    void classBegin() override;
    void componentComplete() override;

    // Reads the device support and the PIN, then locks when the lock is on; follows the app state.
    QCoro::Task<> bootstrap();
    // Losing focus locks (a minimised or hidden window has none); regaining it asks to unlock.
    void handleFocusChanged(bool focused);

    bool locked() const { return m_locked; }
    bool showPinEntry() const { return m_showPinEntry; }
    bool biometricSupported() const { return m_biometricSupported; }
    bool hasPin() const { return m_hasPin; }
    bool authInProgress() const { return m_authInProgress; }
    QString pinMessage() const { return m_pinMessage; }

    Q_INVOKABLE void unlock();       // the unlock button
    Q_INVOKABLE void enterPin();     // "Enter PIN" on the prompt
    Q_INVOKABLE void backToPrompt(); // the unlock button of the PIN entry
    Q_INVOKABLE void onPinCompleted(const QString &digits);
    QCoro::Task<> checkPin(QString digits);
    QCoro::Task<> attemptUnlock();

signals:
    void changed();
    // A wrong PIN: the field shakes.
    void pinRejected();

private:
    void setState(bool locked, bool showPinEntry);
    void handleEnabledChanged();
    bool canLock() const;
    QCoro::Task<> refreshPin();
    QCoro::Task<bool> readHasPin();
    void takePins(platform::PinGate &pins);
    void follow(platform::Lifecycle &lifecycle);

    LocalAuth &m_auth;
    platform::PinGate *m_pins = nullptr;
    AppLockSetting &m_setting;
    AppLockStatus *m_status = nullptr;
    bool m_locked = false;
    bool m_biometricSupported = false;
    bool m_hasPin = false;
    bool m_showPinEntry = false;
    bool m_authInProgress = false;
    bool m_appActive = true;
    quint64 m_pinGeneration = 0;
    QString m_pinMessage;
};

// The desktop-commands channel as the app receives it: commands reach their handler only while no
// lock screen shows.
class DesktopCommandGate {
public:
    // status: the lock screens' (outliving this).
    explicit DesktopCommandGate(const AppLockStatus &status)
        : m_status(status)
    {
    }
    // Takes the channel over in the registry.
    void install(channels::ChannelRegistry &registry);
    void setDownstream(channels::MethodHandler handler) { m_downstream = std::move(handler); }

private:
    const AppLockStatus &m_status;
    channels::MethodHandler m_downstream;
};

} // namespace corvane::shell
