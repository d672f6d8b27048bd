#pragma once

#include <QJsonObject>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::accounts {

class DataTransferService;

// The saved-passwords screen (opened only behind the sensitive-action gate): the hosts in code-unit
// order with their user names, the detail with the password hidden as bullets until revealed, copy
// through the clipboard layer (a copied password leaves it again after Clipboard::secretLifetimeMs),
// and deleting one login or all. Passwords reach the page only when
// revealed; a load that finishes after the page closed changes nothing.
class SavedPasswordsPageState : public QObject {
    Q_OBJECT
    // {host, username} per saved login, hosts ascending by code unit.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    // Copies go to clipboard.
    SavedPasswordsPageState(DataTransferService &service, platform::Clipboard &clipboard, QObject *parent = nullptr);

    QVariantList rows() const;
    bool loaded() const { return m_loaded; }

    Q_INVOKABLE void load();
    QCoro::Task<> reload();
    // The hidden form of the host's password (4 to 14 bullets), or its plain text when revealed.
    Q_INVOKABLE QString passwordText(const QString &host, bool revealed) const;
    Q_INVOKABLE QString username(const QString &host) const;
    Q_INVOKABLE void copyUsername(const QString &host);
    Q_INVOKABLE void copyPassword(const QString &host);
    // After the page's confirmation.
    Q_INVOKABLE void deleteOne(const QString &host);
    Q_INVOKABLE void deleteAll();
    QCoro::Task<> deleteOneTask(QString host);
    QCoro::Task<> deleteAllTask();

signals:
    void changed();
    // A text for the message bar ("Copied").
    void messageShown(const QString &text);

protected:
    // For the view an engine makes, which takes the logins from its engine's table.
    SavedPasswordsPageState() = default;
    void take(DataTransferService &service);

private:
    void copied(const QString &value, bool secret);

    DataTransferService *m_service = nullptr;
    // Null as an engine makes it: its engine's (platform::DesktopLayers).
    platform::Clipboard *m_clipboard = nullptr;
    QJsonObject m_map;
    bool m_loaded = false;
    int m_loadGeneration = 0;
};

// The SavedPasswordsPageState an engine makes: its logins are its engine's (AccountScreens, taken in classBegin).
class SavedPasswordsPageView : public SavedPasswordsPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(SavedPasswordsPageState)
public:
    SavedPasswordsPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::accounts
