#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::library {

// One recommended song as the audio library shows it and searches for it to play.
struct RecommendedSong {
    QString title; // never empty
    QString artist;
    std::optional<QString> artworkUrl;
    // What a search for the song asks for.
    QString searchSeed;
};

// The recommended songs the audio library's home and search sheet show, and the refreshes they ask
// for. The desktop's recommendations service stands behind it; the composition root makes it and
// hands it to the library's views (LibraryViews).
class RecommendationFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RecommendationFeed() override;

    virtual QList<RecommendedSong> songs() const = 0;
    // Ends when the refresh that mixes the chart with the songs found for queries (newest first) has ended.
    virtual QCoro::Task<> refreshFromHistory(QStringList queries, bool force) = 0;
    // For screens that do not wait: the change is announced by feedChanged.
    virtual void requestRefresh() = 0;
    virtual void requestRefreshFromHistory(const QStringList &queries, bool force) = 0;

signals:
    void feedChanged();
};

} // namespace corvane::library
