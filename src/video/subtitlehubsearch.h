#pragma once

#include "video/subtitleservice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace corvane::video {

class SubtitleHubPageState;

// The subtitle hub's search tab: the query (the video site's tab falls back on it too), a search
// of the subtitle service in the hub's language, its results and the download of one, whose file
// goes back to the player through the hub.
class SubtitleHubSearch : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString queryText READ queryText WRITE setQueryText NOTIFY queryTextChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY busyChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY busyChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY busyChanged)
    // Maps of title, language (upper case) and downloadCount.
    Q_PROPERTY(QVariantList results READ resultsValue NOTIFY resultsChanged)
public:
    explicit SubtitleHubSearch(SubtitleHubPageState &hub);

    QString queryText() const { return m_queryText; }
    void setQueryText(const QString &text);
    bool searching() const { return m_searching > 0; }
    bool searched() const { return m_searched; }
    bool downloading() const { return m_downloading; }
    const QList<SubtitleResult> &results() const { return m_results; }
    QVariantList resultsValue() const;

    Q_INVOKABLE void search();
    Q_INVOKABLE void download(int index);

signals:
    void queryTextChanged();
    void busyChanged();
    void resultsChanged();

private:
    QCoro::Task<> runSearch();
    QCoro::Task<> runDownload(SubtitleResult result);

    SubtitleHubPageState &m_hub;
    QString m_queryText;
    int m_searching = 0;
    bool m_searched = false;
    bool m_downloading = false;
    QList<SubtitleResult> m_results;
};

} // namespace corvane::video
