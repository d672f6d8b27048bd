#pragma once

#include "platform/videoplayer.h"
#include "video/onlinevideopagestate.h"
#include "video/onlinevideoresolver.h"
#include "video/videoviews.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::video {

// The media viewer's play from a URL: the sheet with its field, its Play button, and the
// resolution that opens the online video page and waits until that page has closed. The sheet
// closes when the page opens and keeps an error under its field; a Play while one resolves does
// nothing.
class ViewerOnlinePlay : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // A resolution runs; the error of the last one (shown under the sheet's field).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int kInitTimeoutMs = 25000;

    struct Hooks {
        platform::VideoPlayerFactory createPlayer;
        // What the online page is made with (its player factory is createPlayer).
        OnlineVideoPageState::Services page;
        // Shows the page; false when it could not be shown. The viewer deletes the page once it
        // has closed (empty: the page's route on the app navigator).
        std::function<bool(OnlineVideoPageState *page, std::function<void()> closed)> openPage;
        // The video-site client of a resolution (empty: the program's own).
        OnlineVideoSiteFactory makeSite;
        // Whether the viewer is still on screen.
        std::function<bool()> shown;
    };

    explicit ViewerOnlinePlay(Hooks hooks, QObject *parent = nullptr);

    // The download action, the picture-in-picture, the playback options and the subtitle style of
    // the pages made from here on (those of the viewer's engine).
    void setPageOpeners(const VideoViews &views);
    // The lifecycle the pages made from here on follow (the viewer's).
    void followLifecycle(platform::Lifecycle &lifecycle) { m_hooks.page.lifecycle = &lifecycle; }

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    OnlineVideoPageState *page() const { return m_page.data(); }

    // The sheet, while the viewer is on screen.
    Q_INVOKABLE void showSheet();
    Q_INVOKABLE void playFromSheet(const QString &text);
    // Resolves and plays url on the online page; an error text, or none once the page has closed
    // (or the viewer went).
    QCoro::Task<std::optional<QString>> play(QString url);

signals:
    void loadingChanged();
    void errorChanged();
    void sheetRequested();
    void sheetCloseRequested();

private:
    void setLoading(bool loading);
    void setError(const QString &error);

    Hooks m_hooks;
    QPointer<OnlineVideoPageState> m_page;
    bool m_loading = false;
    QString m_error;
};

} // namespace corvane::video
