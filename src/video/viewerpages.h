#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane::platform {
class VideoPlayer;
}

namespace corvane::video {

class MediaPageModel;

// The viewer's pages: the files it was opened with in their order, each page's kind by its
// path's ending, the page on screen, the rows of the page view's model, and the playable files as
// the audio engine's queue sees them (video and audio pages only, in the same order).
class ViewerPages {
public:
    ViewerPages();
    ~ViewerPages();

    // The files shown from now on, the current page the initial index kept within them.
    void open(const QStringList &files, int initialIndex);
    const QStringList &files() const { return m_files; }
    QString path(int index) const { return m_files.value(index); }
    int count() const { return int(m_files.size()); }
    bool contains(int index) const { return index >= 0 && index < m_files.size(); }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    MediaPageModel *model() const { return m_model.get(); }
    // A page's status and player in the page view's model ("none", "opening", "ready", "failed").
    void setStatus(int index, const QString &status, platform::VideoPlayer *player);
    QString status(int index) const;

    QString currentKind() const;
    // "2 / 5" above one page; empty for a single one.
    QString title() const;
    // No dots above 20 pages, and none for a single one.
    int dotCount() const;
    // The next video or audio page after index, or -1.
    int nextPlayableIndex(int index) const;
    QStringList playableFiles() const;
    std::optional<int> queueIndexOf(int index) const;
    std::optional<int> pageOfQueueIndex(int queueIndex) const;

    static bool isVideo(const QString &path);
    static bool isAudio(const QString &path);
    static bool isPlayable(const QString &path) { return isVideo(path) || isAudio(path); }
    // "video", "audio" or "image", by the path's ending.
    static QString kindOf(const QString &path);

private:
    QStringList m_files;
    std::unique_ptr<MediaPageModel> m_model;
    int m_currentIndex = 0;
};

} // namespace corvane::video
