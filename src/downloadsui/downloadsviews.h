#pragma once

#include "downloadsui/downloadspagestate.h"
#include "platform/desktoplayers.h"
#include "storage/screens.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloads {
class CentralDownloadManager;
}

namespace corvane::downloadsui {

class DownloadsRouter;
class LinkStorageService;

// What the downloads screen, the downloads popover, the saved-links screen and the quick-download
// screen that QML makes reach: the program's queue and its one router of the download surfaces
// (the DownloadsRouter singleton of the engine).
struct DownloadsViews {
    downloads::CentralDownloadManager &queue;
    DownloadsRouter &router;
};

// The downloads screens and popovers this engine makes list and steer the tasks of views.queue and
// open what they open through views.router.
inline void attachDownloadsViews(QQmlEngine &engine, DownloadsViews views) { uikit::attachTable(engine, views); }

// What the saved-links screens that QML makes save, edit and delete through: the program's one
// store of saved links.
struct SavedLinksViews {
    LinkStorageService &links;
};

inline void attachSavedLinksViews(QQmlEngine &engine, SavedLinksViews views) { uikit::attachTable(engine, views); }

// The downloads screen's state as QML makes it, registered under the state's name: the queue comes
// from the engine's DownloadsViews, the saved files from its storage stores.
class DownloadsPageView : public DownloadsPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(DownloadsPageState)
public:
    DownloadsPageView()
        : DownloadsPageState({}, nullptr)
    {
    }
    void classBegin() override
    {
        take(uikit::tableOf<DownloadsViews>(*this).queue, storage::storesOf(*this).storage,
             uikit::tableOf<platform::DesktopLayers>(*this).ffmpeg);
    }
    void componentComplete() override {}
};

} // namespace corvane::downloadsui
