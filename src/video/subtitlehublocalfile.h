#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace corvane::video {

class SubtitleHubPageState;

// The subtitle hub's tab of a file on the computer: one picked in the file dialog, one typed, the
// one beside the video with its name, or one of the subtitle files found nearby. The file goes back
// to the player through the hub.
class SubtitleHubLocalFile : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString pathText READ pathText WRITE setPathText NOTIFY pathTextChanged)
    // Maps of path, name and folder.
    Q_PROPERTY(QVariantList nearbyFiles READ nearbyFilesValue NOTIFY nearbyFilesChanged)
public:
    static constexpr int kMaxNearby = 20;

    explicit SubtitleHubLocalFile(SubtitleHubPageState &hub);

    QString pathText() const { return m_pathText; }
    void setPathText(const QString &text);
    const QStringList &nearbyFiles() const { return m_nearby; }
    QVariantList nearbyFilesValue() const;

    Q_INVOKABLE void pick();
    Q_INVOKABLE void autoDetect();
    // The path field submitted with Enter: the text exactly as typed.
    Q_INVOKABLE void loadPath(const QString &text);
    // The Load button beside the field: the text without surrounding blanks.
    Q_INVOKABLE void loadPathFromButton(const QString &text) { loadPath(text.trimmed()); }
    Q_INVOKABLE void loadNearby(int index);

    // The scan itself, for tests that wait for it.
    QCoro::Task<> scanNearby();
    // The paths auto-detect tries, in order.
    static QStringList autoDetectCandidates(const QString &videoFile);
    // The video's folder listing and the shared download folders, the files whose names hold the
    // key first, at most 20.
    static QStringList nearbySubtitleFiles(const QString &videoFile, const QStringList &extraFolders);

signals:
    void pathTextChanged();
    void nearbyFilesChanged();

private:
    QCoro::Task<> runPick();

    SubtitleHubPageState &m_hub;
    QString m_pathText;
    QStringList m_nearby;
};

} // namespace corvane::video
