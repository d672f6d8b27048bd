#pragma once

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::accounts {
class BrowserAccountService;
}

namespace corvane::chrome {

// The browser menu's account tile: which of its three views shows and what the signed-in view
// says, read from the browser account service and redrawn at each of its changes. The tile's QML
// lays it out; its taps come back here.
class AccountTileState : public QObject {
    Q_OBJECT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(bool anonymous READ anonymous NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString restoreCode READ restoreCode NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
public:
    enum class View { Busy,
                      SignedOut,
                      SignedIn };
    Q_ENUM(View)
    static constexpr int menuCloseMs = 200;

    explicit AccountTileState(accounts::BrowserAccountService &account, QObject *parent = nullptr);

    // While an account operation runs only the progress shows; with neither a cloud user nor an
    // anonymous restore code, the signed-out view.
    static View viewFor(bool busy, bool hasCloudUser, bool hasRestoreCode);
    // The account shows as anonymous when it is one, or when only its restore code is left.
    static bool showsAnonymous(bool anonymousType, bool hasCloudUser, bool hasRestoreCode);
    // The kind of account: the anonymous account's own colour (green 30D158 without one), else green 4CAF50.
    static QColor statusColorFor(bool anonymous, std::optional<quint32> anonColor);

    View view() const;
    bool anonymous() const;
    // The nickname of an anonymous account (its display name without one), else the display name.
    QString name() const;
    // Only for an account that is not anonymous.
    QString email() const;
    // Only for an anonymous account.
    QString restoreCode() const;
    QColor statusColor() const;

    // Closes the menu (closeMenuRequested), waits for its closing animation and pushes the account
    // page on the app's navigator; the navigator is taken first, so the page opens even though the
    // menu and this tile are gone by then.
    Q_INVOKABLE void openAccountPage();
    // The confirmed sign-out: back to a fresh anonymous session; the tile follows the service.
    Q_INVOKABLE void signOut();

signals:
    void changed();
    void closeMenuRequested();

protected:
    // For the view an engine makes, which takes the account from its engine's table.
    AccountTileState() = default;
    void take(accounts::BrowserAccountService &account);

private:
    bool hasRestoreCode() const;
    accounts::BrowserAccountService *m_account = nullptr;
};

// The AccountTileState an engine makes: its account is its engine's (accounts::SignedInAccount,
// taken in classBegin).
class AccountTileView : public AccountTileState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(AccountTileState)
public:
    AccountTileView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::chrome
