#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace corvane::platform {
class Clipboard;
class Launcher;
class SecureStore;
}

namespace corvane::quickdl {

class IBrowserOpener;

// The quick-download screen's one open dialog: which it is, the link and site it is about, the
// title, body and buttons it shows, and what the buttons do (sign in through the in-app browser,
// open the link there, copy or hand off a torrent link). Sign-in questions come to it from the
// link analysis; the screen shows it and passes the buttons on.
class QuickDownloadDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the quick-download screen holds its dialogs")
    Q_PROPERTY(corvane::quickdl::QuickDownloadDialogs::Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString platformName READ platformName NOTIFY changed)
    // The open dialog's buttons in order: maps of action, text and primary.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
public:
    enum class Kind { None,
                      SignInRequired,
                      SessionExpired,
                      UnsupportedSignIn,
                      DownloadFailed,
                      Torrent };
    Q_ENUM(Kind)
    // What the buttons need of the screen.
    struct Hooks {
        std::function<void(const QString &message, bool isSuccess)> toast;
        std::function<void()> enableFloatingButton;
        std::function<void(const QString &link)> openInBrowser;
        // The field and the result empty for another link.
        std::function<void()> clearForAnotherLink;
    };

    // The torrent dialog hands its link to the system through launcher, or copies it into clipboard;
    // both outlive the dialogs. Whether a site's sign-in was kept is read from secrets.
    QuickDownloadDialogs(IBrowserOpener *browser, platform::Launcher &launcher, Hooks hooks, platform::Clipboard &clipboard,
                         platform::SecureStore &secrets, QObject *parent = nullptr);

    void setMounted(bool mounted) { m_mounted = mounted; }
    void open(Kind kind, const QString &link, const QString &domain, const QString &platformName);
    Q_INVOKABLE void close();

    // A site wants a sign-in: the session-expired dialog when its cookies are stored, the sign-in
    // dialog when they are not, or the note that the site's sign-in is not supported.
    QCoro::Task<void> handleLoginRequired(QString source, QString platform);
    void showSignInRequired(const QString &source, const QString &key);
    void showSessionExpired(const QString &source, const QString &key);
    void showDownloadFailed(const QString &source);
    void showTorrentHandoff(const QString &link);
    QCoro::Task<void> openSignInBrowser(QString source, QString key);
    void retryAfterSignIn(const QString &source);

    // One of the actions buttons() names, and each of them.
    Q_INVOKABLE void action(const QString &action);
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void openInBrowser();
    Q_INVOKABLE void tryAnotherLink();
    Q_INVOKABLE void copyTorrentLink();
    Q_INVOKABLE void openTorrentApp();

    Kind kind() const { return m_kind; }
    QString link() const { return m_link; }
    QString domain() const { return m_domain; }
    QString platformName() const { return m_platformName; }
    QString title() const;
    QString body() const;
    // The buttons in order: maps of action, text and primary.
    QVariantList buttons() const;

signals:
    void changed();

private:
    IBrowserOpener *m_browser = nullptr;
    platform::Launcher &m_launcher;
    platform::Clipboard &m_clipboard;
    platform::SecureStore &m_secrets;
    Hooks m_hooks;
    bool m_mounted = false;
    Kind m_kind = Kind::None;
    QString m_link;
    QString m_domain;
    QString m_platformName;
};

} // namespace corvane::quickdl
