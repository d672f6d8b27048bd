#pragma once

#include "accounts/sitestoreservice.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::accounts {

// True when the lower-cased host is the main web domain of one of the services that have their own
// tile on the home screen (exact: their other subdomains are not matched). The domains are the
// start screen's media-site settings and the Google search host.
bool isMainNavHost(const QString &host);

// A site's host as the site store compares and labels it: the URL's host without "www."
// ("https://" put in front when the text has no scheme).
QString siteHost(const QString &url);

// The site store section of the start screen's apps sheet: the user's categories with their sites as
// tiles, and the actions of its prompts, menus and add-site sheet. SiteStoreSection.qml lays it out;
// the apps sheet opens in the browser what it asks for (openRequested).
class SiteStoreSectionState : public QObject {
    Q_OBJECT
    // One {id, name, count, sites: [{url, title, label, host}]} per category, in store order; only
    // the visible sites, so count is theirs.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY categoriesChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    explicit SiteStoreSectionState(SiteStoreService &store, QObject *parent = nullptr);
    ~SiteStoreSectionState() override;

    QVariantList categories() const;
    bool empty() const;
    bool shown() const { return m_shown; }

    // A category's sites without those of the home-screen services (they stay in the store).
    static QList<SiteStoreEntry> visibleSites(const SiteStoreCategory &category);

    // The section came on screen: follow the store and start loading it. hide() stops following.
    Q_INVOKABLE void show();
    Q_INVOKABLE void hide();

    // The prompts' answers (text as entered, untrimmed): a blank text changes nothing.
    Q_INVOKABLE void addCategory(const QString &text);
    Q_INVOKABLE void renameCategory(const QString &id, const QString &text);
    // The menu's "Delete": at once, sites and all.
    Q_INVOKABLE void removeCategory(const QString &id);
    // After the removal dialog's "Remove".
    Q_INVOKABLE void removeSite(const QString &categoryId, const QString &url);
    // The removal dialog's text for a site shown as label in the named category.
    Q_INVOKABLE static QString removeConfirmText(const QString &label, const QString &categoryName);

    // The add-site sheet for a category; what it picks goes to acceptPick().
    Q_INVOKABLE void addSiteTo(const QString &categoryId);
    // A pick of a home-screen service is refused with a message; any other is added.
    Q_INVOKABLE void acceptPick(const QString &url, const QString &title);
    // A site tile tapped: opened when its address is http or https.
    Q_INVOKABLE void openSite(const QString &url);
    // The add-site sheet's web search: a Google search for the query.
    Q_INVOKABLE void webSearch(const QString &query);

signals:
    void categoriesChanged();
    void shownChanged();
    // For the view: open the add-site sheet for the category.
    void addSiteSheetRequested(const QString &categoryId);
    // For the apps sheet: close and open this address in the browser.
    void openRequested(const QString &url);
    // For the view: a short floating message.
    void messageRequested(const QString &text);

protected:
    // For the view an engine makes, which takes the store from its engine's table.
    SiteStoreSectionState() = default;

private:
    friend class SiteStoreSectionView;
    SiteStoreService &store() const;

    QPointer<SiteStoreService> m_store;
    QMetaObject::Connection m_listener;
    bool m_shown = false;
    QString m_target;
};

// The SiteStoreSectionState an engine makes: its store is its engine's (SiteStoreViews, taken in classBegin).
class SiteStoreSectionView : public SiteStoreSectionState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(SiteStoreSectionState)
public:
    SiteStoreSectionView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::accounts
