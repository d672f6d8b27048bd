#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::accounts {

class BrowserAccountService;

// The account page's state (BrowserAccountPage.qml): which body it shows, the page's own busy flag
// and the provider it is signing in with, the rows of the signed-in view, and the page's actions.
// Messages and navigation go to the view as signals; work that ends after the page has gone
// changes nothing.
class BrowserAccountPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString provider READ provider NOTIFY busyChanged)
    Q_PROPERTY(bool showsSignedInView READ showsSignedInView NOTIFY accountChanged)
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY busyChanged)
    Q_PROPERTY(bool appleBusy READ appleBusy NOTIFY busyChanged)
    Q_PROPERTY(QString lastSyncedText READ lastSyncedText NOTIFY accountChanged)
    Q_PROPERTY(QVariantList syncRows READ syncRows NOTIFY accountChanged)
public:
    // The restore code is copied into clipboard.
    BrowserAccountPageState(BrowserAccountService &service, platform::Clipboard &clipboard, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString provider() const { return m_provider; }
    // The signed-in view for a provider account or an anonymous one with its code; else sign-in.
    bool showsSignedInView() const;
    // The method card's spinner: this page's sign-in, or the service's own for that provider.
    bool googleBusy() const;
    bool appleBusy() const;
    QString lastSyncedText() const;
    // The eight rows of the sync card: labelKey and labelCatalog, subtitleKey and subtitleCatalog,
    // value, hasSwitch, prefKey and icon (a glyph name of AccountGlyphs).
    QVariantList syncRows() const;

    // The profile card's colour: the anonymous identity's, black or white for Apple, Google blue.
    Q_INVOKABLE QColor accountColor(bool dark) const;

    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void switchTo(const QString &uid);
    // After the view's confirmation dialog answered yes.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void deleteAllData();
    Q_INVOKABLE void signInGoogle(bool isUpgrade = false);
    Q_INVOKABLE void signInApple(bool isUpgrade = false);
    Q_INVOKABLE void setSyncToggle(const QString &prefKey, bool value);
    Q_INVOKABLE void setUseAccountForWebSignIn(bool value);
    // The code pill's tap: the code on the clipboard and "Code copied".
    Q_INVOKABLE void copyCode();

signals:
    void busyChanged();
    void accountChanged();
    // A floating message bar for durationMs.
    void messageRequested(const QString &text, int durationMs);
    // Close the page (after a successful upgrade sign-in).
    void closeRequested();
    // Close every page above the first one (after "Delete all data").
    void popToRootRequested();

protected:
    // For the view an engine makes, which takes the account from its engine's table.
    BrowserAccountPageState() = default;
    void take(BrowserAccountService &service);

private:
    void setBusy(bool busy, const QString &provider = {});
    void runSignIn(const QString &provider, bool isUpgrade);

    BrowserAccountService *m_service = nullptr;
    // Null as an engine makes it: its engine's (platform::DesktopLayers).
    platform::Clipboard *m_clipboard = nullptr;
    bool m_busy = false;
    QString m_provider;
};

// The BrowserAccountPageState an engine makes: its account is its engine's (SignedInAccount, taken in classBegin).
class BrowserAccountPageView : public BrowserAccountPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(BrowserAccountPageState)
public:
    BrowserAccountPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::accounts
