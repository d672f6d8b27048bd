#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class DownloadsPageState;

// How the system's default application took a file.
enum class OpenResult { Opened,
                        NotFound,
                        NoApplication,
                        PermissionDenied,
                        OtherError };

// Opening the downloads screen's stored files: by their type (a choice for audio and video, the
// image viewer, a choice for text and saved pages, the system for the rest), through the system's
// default application (a file that can run code asked about first; a file gone looked for under its
// name elsewhere; no application offers the share sheet), audio and video played, and the text
// preview. What the view must ask or show goes out as the *Requested signals.
class DownloadsFileOpener : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit DownloadsFileOpener(DownloadsPageState &page);

    // Opens a stored file by its type: see the *Requested signals.
    Q_INVOKABLE void openFile(const QString &path);
    // Hands the file to the system. A file that can run code needs confirmedRun.
    Q_INVOKABLE void openWithSystem(const QString &path, bool confirmedRun = false);
    // Plays a stored audio or video file: audio in the full-screen player, a video in the inline
    // player; when neither can start, the file opens as by openFile.
    Q_INVOKABLE void playMedia(const QString &path);
    // The text of a .txt or a saved page for the preview sheet (first MiB).
    Q_INVOKABLE QString previewText(const QString &path);
    Q_INVOKABLE static QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }
    // Pushes the audio player on the file with the list's audio files as its queue; when it closes,
    // the screen's restoreScrollRequested(). False when no player could be shown.
    bool openAudioPlayerScreen(const QString &path);

signals:
    // Opening a file: the view asks the user and calls back.
    void openChoiceRequested(const QString &path, const QString &title);
    void textOpenChoiceRequested(const QString &path, bool savedPage);
    void runConfirmationRequested(const QString &path);
    void imageViewerRequested(const QString &path);

private:
    OpenResult openWithDesktop(const QString &path);
    void finishOpen(const QString &path, OpenResult result, bool retried);
    void shareAsFileFallback(const QString &path);

    DownloadsPageState &m_page;
};

} // namespace corvane::downloadsui
