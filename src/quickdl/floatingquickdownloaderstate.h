#pragma once

#include "quickdl/quickdownloaderservice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace corvane::quickdl {

// The floating overlay's side: what its cards show of an offer (the link for display, its domain,
// whether the quick downloader's four actions apply, the cut text) and the actions of its cards,
// which hide the offer, wait 60 ms and open their screen while the overlay is still there. The
// overlay QML binds to the service's offer and calls these.
class FloatingQuickDownloaderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app's service, from the shared holders (none before the start-up sequence has made it).
    Q_PROPERTY(corvane::quickdl::QuickDownloaderService *service READ service WRITE setService NOTIFY serviceChanged)
public:
    static constexpr qint64 kActionDelayMs = 60;

    // Where the actions lead: the service's own (the program's), or a test's.
    using Services = OverlayActions;

    // The overlay QML makes: the actions are those of the service it is given.
    explicit FloatingQuickDownloaderState(QObject *parent = nullptr);
    FloatingQuickDownloaderState(QuickDownloaderService *service, Services services, QObject *parent = nullptr);

    QuickDownloaderService *service() const { return m_service; }
    void setService(QuickDownloaderService *service);

    Q_INVOKABLE static QString formatUrl(const QString &link);
    Q_INVOKABLE static QString extractDomain(const QString &link);
    Q_INVOKABLE static bool isQuickDownloadable(const QString &link);
    // The text card's quote: past 80 characters its first 77 and "…".
    Q_INVOKABLE static QString quoteText(const QString &text);
    // The card's width: 600 in a window at least 800 wide, else the window less 16 on each side.
    Q_INVOKABLE static double cardWidth(double windowWidth);

    // The web addresses of the text and image cards.
    static QString textSearchUrl(const QString &text);
    static QString lensUrl(const QString &source, bool localFile);
    static QString imageSearchUrl(const QString &source, bool localFile);

    // The four link-card actions.
    Q_INVOKABLE void navigateToQuickDownload(const QString &link);
    Q_INVOKABLE void openQuickDownloadAudio(const QString &link);
    Q_INVOKABLE void openInBrowser(const QString &link);
    Q_INVOKABLE void storeLink(const QString &link);
    // The text and image cards.
    Q_INVOKABLE void searchText(const QString &text);
    Q_INVOKABLE void copyText(const QString &text);
    Q_INVOKABLE void searchWithLens(const QString &source, bool localFile);
    Q_INVOKABLE void searchImages(const QString &source, bool localFile);
    Q_INVOKABLE void close();

    // The overlay's start: a stashed shared link is offered once.
    Q_INVOKABLE void startupCheck();
    // The overlay leaves the tree: pending actions open nothing.
    Q_INVOKABLE void dispose() { m_mounted = false; }

signals:
    void serviceChanged();

private:
    void afterHiding(std::function<void()> open);

    // The actions: a test's own, else the service's.
    const Services &actions() const;

    QPointer<QuickDownloaderService> m_service;
    std::optional<Services> m_services;
    bool m_mounted = true;
};

} // namespace corvane::quickdl
