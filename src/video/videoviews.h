#pragma once

#include "platform/required.h"
#include "uikit/qmltables.h"
#include "video/pipcontroller.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"

#include <QQmlEngine>
#include <QString>

namespace corvane::video {

// What the viewer that QML makes reaches of other subsystems, attached to the engine that makes it
// (attachViews); a viewer made in C++ is given the same calls in its services.
struct VideoViews {
    // The online page's download action: a page of the web opens in the browser, a page of one of
    // the quick downloader's platforms on the quick-download screen.
    platform::Required<void(const QString &url)> openInBrowser;
    platform::Required<void(const QString &url)> openQuickDownload;
    // The program's picture-in-picture, which the viewers and their online pages ask and tell.
    PipController &pip;
    // The program's video playback options (the preferred quality, auto-rotate) and subtitle style,
    // which the viewers, their online pages and the style sheet read and set.
    VideoPlaybackSettings &playback;
    SubtitleStyleService &subtitleStyle;
};

// The viewers this engine makes reach their neighbours through views.
inline void attachViews(QQmlEngine &engine, VideoViews views) { uikit::attachTable(engine, std::move(views)); }

} // namespace corvane::video
