#pragma once

#include "quickdl/quickdownloadpagestate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::quickdl {

// Every service the quick-download screens of the program use, each one named: the composition
// root fills it once, and a service left out does not compile.
struct QuickDownloadScreenServices {
    IVideoSiteSource &videoSite;
    IExtractionBackend &backend;
    IBrowserOpener &browser;
    downloads::IFailureReporter &reporter;
    downloads::DownloadService &transfers;
    downloads::CentralDownloadManager &queue;
    downloads::BackgroundDownloadService &notices;
    storage::StorageService &storage;
    platform::Notifier &notifier;
    platform::Launcher &launcher;
    platform::HttpClient &http;
    downloads::PageStreamDownloads &streams;
    std::function<std::shared_ptr<IPageExtractor>()> makeExtractor;
    std::function<void()> enableFloatingButton;
    std::function<void()> downloadSucceeded;
    std::function<void()> sessionStarted;
    std::function<QCoro::Task<bool>(QString url, QString title)> storeLink;
    std::function<std::unique_ptr<platform::VideoPlayer>(const platform::MediaSource &)> makePlayer;
    platform::Clipboard &clipboard;
    platform::SecureStore &secrets;
};

// What the quick-download screens are made with: the screen's view asks it for its state, so each
// screen gets the services this was given (the route hands it to the view as its "screens").
class QuickDownloadScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the composition root makes the screens' services")
public:
    explicit QuickDownloadScreens(const QuickDownloadScreenServices &services, QObject *parent = nullptr);
    // A test's table, whose empty members keep the state's own meanings.
    explicit QuickDownloadScreens(QuickDownloadPageState::Services services, QObject *parent = nullptr);

    // A new screen's state, a child of parent (the view) that goes with it; none without a view.
    Q_INVOKABLE corvane::quickdl::QuickDownloadPageState *makePage(QObject *parent) const;
    const QuickDownloadPageState::Services &services() const { return m_services; }

private:
    QuickDownloadPageState::Services m_services;
};

} // namespace corvane::quickdl
