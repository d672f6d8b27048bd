#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace corvane::platform {
class VideoPlayer;
}

namespace corvane::video {

// The viewer's pages for its page view: each file with its kind and, for a video page, the state
// of its player (none, opening, ready, failed) and the player itself.
class MediaPageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { PathRole = Qt::UserRole + 1,
                KindRole,
                StatusRole,
                PlayerRole };

    explicit MediaPageModel(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    {
    }

    void reset(const QStringList &paths, const QStringList &kinds);
    void setPage(int index, const QString &status, platform::VideoPlayer *player);
    QString status(int index) const { return m_rows.value(index).status; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row {
        QString path;
        QString kind;
        QString status = QStringLiteral("none");
        QPointer<platform::VideoPlayer> player;
    };
    QList<Row> m_rows;
};

// The viewer's pages: the files it was opened with in their order, each page's kind by its
// path's ending, the page on screen, the rows of the page view's model, and the playable files as
// the audio engine's queue sees them (video and audio pages only, in the same order). The view
// reads the page on screen, its kind, the title and the dots here.
class ViewerPages : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(corvane::video::MediaPageModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY opened)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY opened)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentKind READ currentKind NOTIFY currentIndexChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentIndexChanged)
public:
    ViewerPages();
    ~ViewerPages() override;

    // The files shown from now on, the current page the initial index kept within them.
    void open(const QStringList &files, int initialIndex);
    const QStringList &files() const { return m_files; }
    QString path(int index) const { return m_files.value(index); }
    int count() const { return int(m_files.size()); }
    bool contains(int index) const { return index >= 0 && index < m_files.size(); }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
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
    Q_INVOKABLE static QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }

signals:
    void opened();
    void currentIndexChanged();

private:
    QStringList m_files;
    std::unique_ptr<MediaPageModel> m_model;
    int m_currentIndex = 0;
};

} // namespace corvane::video
