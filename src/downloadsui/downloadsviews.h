#pragma once

#include "downloadsui/downloadspagestate.h"
#include "storage/screens.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloads {
class CentralDownloadManager;
}

namespace corvane::downloadsui {

// What the downloads screen and the downloads popover that QML makes reach: the program's queue.
struct DownloadsViews {
    downloads::CentralDownloadManager &queue;
};

// The downloads screens and popovers this engine makes list and steer the tasks of views.queue.
inline void attachDownloadsViews(QQmlEngine &engine, DownloadsViews views) { uikit::attachTable(engine, views); }

// The downloads screen's state as QML makes it, registered under the state's name: the queue comes
// from the engine's DownloadsViews, the saved files from its storage stores.
class DownloadsPageView : public DownloadsPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(DownloadsPageState)
public:
    DownloadsPageView()
        : DownloadsPageState(nullptr, nullptr, {}, nullptr)
    {
    }
    void classBegin() override { take(uikit::tableOf<DownloadsViews>(*this).queue, storage::storesOf(*this).storage); }
    void componentComplete() override {}
};

} // namespace corvane::downloadsui
