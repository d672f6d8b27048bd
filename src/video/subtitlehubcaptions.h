#pragma once

#include "video/youtubesubtitleservice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace corvane::video {

class SubtitleHubPageState;

// The subtitle hub's video-site tab: a title, address or video id (the search tab's query when it
// is blank), the caption sources found for it in the hub's language (lyrics when the style allows
// that fallback), the line that tells how the search went, and applying one source, whose cue list
// goes back to the player through the hub.
class SubtitleHubCaptions : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status NOTIFY candidatesChanged)
    // Maps of title, cueCount and lyrics (a bool).
    Q_PROPERTY(QVariantList candidates READ candidatesValue NOTIFY candidatesChanged)
public:
    explicit SubtitleHubCaptions(SubtitleHubPageState &hub);

    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }
    const QList<YouTubeCaptionMatch> &candidates() const { return m_candidates; }
    QVariantList candidatesValue() const;

    Q_INVOKABLE void find();
    Q_INVOKABLE void apply(int index);

signals:
    void inputTextChanged();
    void busyChanged();
    void candidatesChanged();

private:
    QCoro::Task<> runFind();
    QCoro::Task<> runApply(YouTubeCaptionMatch match);

    SubtitleHubPageState &m_hub;
    QString m_inputText;
    bool m_busy = false;
    QString m_status;
    QList<YouTubeCaptionMatch> m_candidates;
};

} // namespace corvane::video
