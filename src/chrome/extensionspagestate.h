#pragma once

#include "filtering/userscript.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QQmlParserStatus>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace corvane::accounts {
class BrowserSyncService;
}
namespace corvane::platform {
class FilePicker;
}
namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::chrome {

// The extensions page's neighbours that a maker in C++ hands in (QML's engine has its own).
struct ExtensionsPageNeighbours {
    accounts::BrowserSyncService *sync = nullptr;
    platform::FilePicker *picker = nullptr;
};

// The extensions page's state: the installed entries of the user-script store as cards (filtered
// and searched), the counts, the expanded cards, the developer mode, the add sheet's installs from an
// address or a file (each package and each user script only after the user has reviewed what it
// asks for) and the results the page closes with (an address, a popup request, an options page).
// Made by QML over its engine's store (UserScriptViews, from classBegin), pulling through its
// engine's cloud sync (SignedInAccount, when it pulls) and picking packages in its engine's file
// picker (platform::DesktopLayers); or in C++ over a store, a sync and a picker.
class ExtensionsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString filterId READ filterId WRITE setFilterId NOTIFY listChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY listChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY listChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY listChanged)
    Q_PROPERTY(int addonCount READ addonCount NOTIFY listChanged)
    Q_PROPERTY(int scriptCount READ scriptCount NOTIFY listChanged)
    Q_PROPERTY(bool developerMode READ developerMode WRITE setDeveloperMode NOTIFY developerModeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QVariantList storeSites READ storeSites CONSTANT)
public:
    static constexpr auto popupScheme = "corvane-popup://";

    explicit ExtensionsPageState(QObject *parent = nullptr);
    ExtensionsPageState(filtering::UserScriptService &store, accounts::BrowserSyncService &sync, platform::FilePicker &picker, QObject *parent = nullptr);
    ~ExtensionsPageState() override;
    void classBegin() override;
    void componentComplete() override {}

    QString filterId() const { return m_filter; }
    void setFilterId(const QString &id);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool developerMode() const;
    void setDeveloperMode(bool on);
    bool busy() const { return m_busy; }
    bool refreshing() const { return m_refreshing; }

    // The entries shown as cards: the store's visible list after the filter and the query.
    QList<filtering::UserScript> visibleScripts() const;
    QVariantList cards() const;
    int totalCount() const;
    int enabledCount() const;
    int addonCount() const;
    int scriptCount() const;

    // Re-reads the store (on opening, after the library).
    Q_INVOKABLE void reload();
    // The extension library is not part of the program yet: only the store is read again.
    Q_INVOKABLE void openExtensionLibrary();
    // Pulls the signed-in user's extensions, reads the store again and says so.
    Q_INVOKABLE void updateExtensions();
    // The list pulled down past its top: the signed-in user's extensions are pulled and the store
    // read again; refreshing holds until the pull has finished (a second pull meanwhile starts nothing).
    Q_INVOKABLE void pullToRefresh();
    Q_INVOKABLE void toggleExpanded(const QString &id);
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);
    Q_INVOKABLE void setAllowedInPrivate(const QString &id, bool allowed);
    Q_INVOKABLE void setPinned(const QString &key, bool pinned);
    Q_INVOKABLE void remove(const QString &id);
    // The text the page closes with for a card's control ("source", "homepage", "popup", "options"); empty: none.
    Q_INVOKABLE QString resultFor(const QString &id, const QString &control) const;
    // The inspect-views sheet's rows for one entry: [{label, value, mono}].
    Q_INVOKABLE QVariantList inspectRows(const QString &id) const;
    // Disables and, 200 ms later, enables the entry again; then "Extension reloaded".
    Q_INVOKABLE void reloadEntry(const QString &id);

    // The add sheet.
    Q_INVOKABLE void installFromAddress(const QString &text);
    Q_INVOKABLE void installFromFile();
    Q_INVOKABLE void answerReview(int id, bool confirmed);
    // Asks the view for the review of an install; true when the user confirmed.
    QFuture<bool> review(const QString &name, const QStringList &lines);

    // Card helpers.
    Q_INVOKABLE static QString formatBytes(qint64 count);
    Q_INVOKABLE static QString shortenUrl(const QString &text);
    Q_INVOKABLE static QString shortenPattern(const QString &text);
    static QString runAtLabel(const QString &runAt);
    static QString runAtShortLabel(const QString &runAt);
    static QVariantMap cardOf(const filtering::UserScript &entry, bool expanded, bool developerMode, const QStringList &pinned);
    static QVariantList storeSites();

signals:
    void listChanged();
    void developerModeChanged();
    void busyChanged();
    void refreshingChanged();
    // For the view: the message bar, the install error dialog, the permission review (name and the
    // lines to show), closing the add sheet after an install.
    void messageRequested(const QString &text);
    void installErrorRequested(const QString &text);
    void reviewRequested(int id, const QString &name, const QStringList &lines);
    void installed();

private:
    // Pulls the signed-in user's extensions and reads the store again; false when the page went meanwhile.
    QCoro::Task<bool> pullAndReload();
    QCoro::Task<> runUpdate();
    QCoro::Task<> runPullToRefresh();
    QCoro::Task<> runAddressInstall(QString address);
    QCoro::Task<> runFileInstall();
    void finishInstall(const filtering::UserScript &entry);
    void failInstall(const QString &message, bool dialog);
    void setBusy(bool busy);

    QPointer<filtering::UserScriptService> m_store;
    ExtensionsPageNeighbours m_given; // a maker in C++ hands them; none: the engine's
    QString m_filter = QStringLiteral("all");
    QString m_query;
    QSet<QString> m_expanded;
    bool m_busy = false;
    bool m_refreshing = false;
    int m_nextReview = 1;
    QHash<int, std::shared_ptr<QPromise<bool>>> m_reviews;
};

} // namespace corvane::chrome
