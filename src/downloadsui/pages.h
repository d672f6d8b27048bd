#pragma once

#include <QUrl>

// Where the views of the downloads screens live, for the navigation that pushes them. Link
// corvane_downloadsuiplugin (and corvane_storage_viewsplugin for the gallery and the locked
// folder), import the plugins with Q_IMPORT_QML_PLUGIN and add "qrc:/" to the engine's import path.
namespace corvane::downloadsui::Pages {

// The downloads screen (no arguments). It asks its opener for the screens it leads to through
// closeRequested(), galleryRequested(), imageViewerRequested(path) and browserPageRequested(url).
inline QUrl downloadsPage() { return QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/DownloadsPage.qml")); }
// The desktop downloads popover: openDownloads() and closeRequested().
inline QUrl downloadsPopover() { return QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/DesktopDownloadsPopover.qml")); }
// The download-complete pop-up: show(path, message); shareRequested(path), folderRequested().
inline QUrl downloadCompletePopup() { return QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/DownloadCompletePopup.qml")); }
// The gallery (optional initialFilter "videos"), the image viewer (filePath) and the locked folder.
inline QUrl galleryPage() { return QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml")); }
inline QUrl fullScreenImagePage() { return QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/FullScreenImagePage.qml")); }
inline QUrl lockedFolderPage() { return QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml")); }

} // namespace corvane::downloadsui::Pages
