#pragma once

#include <QUrl>

// The video player's part of the composition root.
namespace corvane::video {

// The viewer, served as qrc by the Corvane.Video module.
inline QUrl mediaPreviewScreenPage() { return QUrl(QStringLiteral("qrc:/Corvane/Video/qml/MediaPreviewScreen.qml")); }

// The viewer's route (shell::Routes::mediaViewer) with the app navigator, so that the gallery, the
// locked folder and share intake open it without linking this module, and LRCLIB's address. The
// views need corvane_video_viewsplugin, imported with Q_IMPORT_QML_PLUGIN(Corvane_VideoPlugin).
void install();

} // namespace corvane::video
