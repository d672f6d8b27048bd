#pragma once

#include <QString>
#include <QUrl>

// The video player's part of the composition root.
namespace corvane::video {

// The viewer, served as qrc by the Corvane.Video module.
inline QUrl mediaPreviewScreenPage() { return QUrl(QStringLiteral("qrc:/Corvane/Video/qml/MediaPreviewScreen.qml")); }

// The subtitle hub, pushed by the viewer with its state object as "hub".
inline QString subtitleHubRoute() { return QStringLiteral("/subtitle-hub"); }
inline QUrl subtitleHubPage() { return QUrl(QStringLiteral("qrc:/Corvane/Video/qml/SubtitleHubPage.qml")); }

// The online video page, pushed by the viewer with its state object as "online".
inline QString onlineVideoRoute() { return QStringLiteral("/online-video"); }
inline QUrl onlineVideoPage() { return QUrl(QStringLiteral("qrc:/Corvane/Video/qml/OnlineVideoPage.qml")); }

// The viewer's route (platform::Routes::mediaViewer) with the app navigator, so that the gallery, the
// locked folder and share intake open it without linking this module; the routes of the subtitle
// hub and the online video page;
// the addresses of LRCLIB and the subtitle search service. The views need corvane_video_viewsplugin, imported with Q_IMPORT_QML_PLUGIN(Corvane_VideoPlugin).
// The online page's download action reaches its engine's VideoViews (video/videoviews.h).
void install();

} // namespace corvane::video
