#pragma once

#include "downloadsui/storedlink.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class LinkStorageService;

// The saved-links screen's state: the stored links and, while the browser preference asks for
// it, the chosen bookmarks after them; the search, the three sort orders and the list or grid
// form. It reloads when either bookmark preference changes; a load that is no longer the latest
// drops its result. The screen's QML lays it out; the link actions go to the browser session and
// the quick downloader from here, so every opener of the screen has them. Adds, edits and deletes go
// to the store it was handed (as QML makes it: the one of its engine's SavedLinksViews).
class LinkStoragePageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList visibleLinks READ visibleLinks NOTIFY linksChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY linksChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString query READ query NOTIFY linksChanged)
    Q_PROPERTY(QString sortBy READ sortBy WRITE setSortBy NOTIFY linksChanged)
    Q_PROPERTY(bool gridView READ gridView WRITE setGridView NOTIFY gridViewChanged)
    Q_PROPERTY(bool includeBookmarks READ includeBookmarks NOTIFY includeBookmarksChanged)
    // The accent the cards of unknown sites take (the theme's).
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY linksChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY linksChanged)
public:
    // As QML makes it: the store comes from the engine when it starts the state.
    explicit LinkStoragePageState(QObject *parent = nullptr);
    explicit LinkStoragePageState(LinkStorageService &store, QObject *parent = nullptr);
    ~LinkStoragePageState() override;

    void classBegin() override;
    void componentComplete() override {}

    QVariantList visibleLinks() const;
    int itemCount() const { return int(m_links.size()); }
    bool loading() const { return m_loading; }
    QString query() const { return m_query; }
    QString sortBy() const { return m_sortBy; }
    void setSortBy(const QString &key);
    bool gridView() const { return m_gridView; }
    void setGridView(bool grid);
    bool includeBookmarks() const;
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    Q_INVOKABLE void load();
    // The bookmarks button: the bookmark picker over this screen; the list reloads once the picker
    // has closed, whatever it closed with, while this screen is still there.
    Q_INVOKABLE void chooseBookmarks();
    // The search field's text, lower-cased, not trimmed.
    Q_INVOKABLE void setSearchText(const QString &text);
    // Copies the URL and shows "Link copied".
    Q_INVOKABLE void copyLink(const QString &url);
    // The cleaned link to the share sheet; without one (this desktop has none) the cleaned link is
    // copied as copyLink does.
    Q_INVOKABLE void shareLink(const QString &url);
    // After the delete confirmation's yes.
    Q_INVOKABLE void deleteLink(const QString &id);
    // The open sheet's options, carried out here whoever opened the screen: the quick downloader
    // the composition root installed on the router of the engine's DownloadsViews (for links it
    // serves; a state no engine made has none to ask, a wiring fault), and a new tab
    // of the browser session after quickDownloadRequested / browserPageRequested have told the
    // screen (which closes itself for the browser).
    Q_INVOKABLE void openInQuickDownloader(const QString &url);
    Q_INVOKABLE void openInBrowser(const QString &url);
    // One entry by id, in the form visibleLinks gives (an empty map when there is none).
    Q_INVOKABLE QVariantMap linkById(const QString &id) const;
    // What a card or the open sheet shows of a URL: host, colour, glyph, quick flag.
    Q_INVOKABLE QVariantMap siteOf(const QString &url) const;

    // The add and edit sheet: the preview of a URL field's text, and the save. The save reports
    // saveFailed(message) when the store cannot take it; the screen reloads after a save.
    Q_INVOKABLE void fetchPreview(const QString &urlText);
    Q_INVOKABLE bool saveLink(const QString &editingId, const QString &urlText, const QString &titleText);
    Q_PROPERTY(bool fetching READ fetching NOTIFY previewChanged)
    bool fetching() const { return m_fetching > 0; }
    // Forgets what the last preview found (a new sheet).
    Q_INVOKABLE void resetPreview();

    const QList<StoredLink> &links() const { return m_links; }
    QList<StoredLink> visible() const { return m_visible; }
    static QString withScheme(const QString &url);

signals:
    void linksChanged();
    void loadingChanged();
    void gridViewChanged();
    void includeBookmarksChanged();
    void previewChanged();
    // The preview's title, for the sheet's title field when it is still empty.
    void previewTitleFetched(const QString &title);
    void saved();
    void saveFailed(const QString &message);
    void messageRequested(const QString &text);
    void quickDownloadRequested(const QString &url);
    void browserPageRequested(const QString &url);

private:
    void applyFilter();
    void finishLoad(int generation, QList<StoredLink> links, bool ok);
    QVariantMap entryOf(const StoredLink &link) const;

    LinkStorageService *m_store = nullptr;
    QList<StoredLink> m_links;
    QList<StoredLink> m_visible;
    bool m_loading = true;
    QString m_query;
    QString m_sortBy = QStringLiteral("newest");
    bool m_gridView = false;
    int m_loadGeneration = 0;
    QColor m_accent = QColor(0xFF, 0x6D, 0x00);
    bool m_dark = true;
    int m_fetching = 0;
    int m_previewGeneration = 0;
    std::optional<QString> m_fetchedImage;
    std::optional<QString> m_fetchedDesc;
};

} // namespace corvane::downloadsui
