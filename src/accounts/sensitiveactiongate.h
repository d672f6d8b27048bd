#pragma once

#include "settings/neighbours.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class LocalAuth;
class PinGate;
} // namespace corvane::platform

namespace corvane::accounts {

// The check in front of saved passwords, cards, their transfers and full backups: the platform's
// local authentication when it offers one, else the locked folder's PIN, checked by the PIN gate
// (one count of wrong PINs, one pause, shared with the locked folder). A success is trusted for 60 s
// of the steady clock. Without a PIN nothing passes and the set-up dialog is offered. The dialogs
// are the gate host's (SensitiveGateDialogs.qml in the root element): the gate asks with
// ...Requested signals and waits for its answers.
class SensitiveActionGate : public QObject, public settings::SensitiveCheck {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The PIN dialog is open; a second caller meanwhile waits for its outcome.
    Q_PROPERTY(bool pinDialogOpen READ pinDialogOpen NOTIFY pinDialogOpenChanged)
public:
    static constexpr qint64 kTrustMs = 60'000;

    SensitiveActionGate(platform::PinGate &pins, platform::LocalAuth *localAuth, QObject *parent = nullptr);
    ~SensitiveActionGate() override;

    // The engine's own, named by the dialogs table attached to it (accounts/views.h).
    static SensitiveActionGate *create(QQmlEngine *, QJSEngine *);

    // True when the user may proceed. The reason is shown by the platform's prompt.
    QCoro::Task<bool> authenticate(QString reason) override;
    // Authenticates, then pushes the page on the app's navigator; false (nothing pushed) otherwise.
    QCoro::Task<bool> guardAndPush(QString reason, QUrl page, QVariantMap properties = {});
    Q_INVOKABLE void openGuarded(const QString &reason, const QUrl &page);

    bool pinDialogOpen() const { return m_pinOpen; }

    // The gate host's answers.
    Q_INVOKABLE void submitPin(const QString &digits);
    Q_INVOKABLE void cancelPin();
    // setUp: the user chose "Set up" (the locked folder opens); false: "Not now" or dismissed.
    Q_INVOKABLE void answerSetup(bool setUp);

    // Forgets the last success (the trust window starts closed again).
    void resetTrust() { m_lastSuccessMs.reset(); }

signals:
    void pinDialogOpenChanged();
    // The PIN dialog should show; reason is what it guards.
    void pinRequested(const QString &reason);
    // The entry was refused: the field shakes and clears, the dialog stays; message says why.
    void pinRefused(const QString &message);
    // The dialog closes; passed tells whether the right PIN was entered.
    void pinFinished(bool passed);
    void setupRequested();
    void setupAnswered(bool setUp);
    // "Set up" was chosen: the locked folder screen is pushed.
    void lockedFolderRequested();

private:
    QCoro::Task<bool> tryBiometric(QString reason);
    QCoro::Task<bool> askPin(QString reason);
    QCoro::Task<> checkEntry(QString digits);
    void setPinOpen(bool open);

    platform::PinGate &m_pins;
    platform::LocalAuth *m_localAuth;
    std::optional<qint64> m_lastSuccessMs;
    bool m_pinOpen = false;
    bool m_checking = false;
};

} // namespace corvane::accounts
