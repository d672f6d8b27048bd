#pragma once

#include "library/mediasyncservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <memory>

namespace corvane::testsupport {

// The online-video playlists the media sync copies, for a test without the downloads screens'
// store: the playlists held here are what a push sends, and a pull replaces them.
struct VideoPlaylistsOfATest {
    std::shared_ptr<QJsonArray> playlists = std::make_shared<QJsonArray>();

    library::VideoPlaylistSync sync() const
    {
        return {.exportForSync = [held = playlists] { return *held; },
                .applyRemoteSync = [held = playlists](QJsonArray remote) -> QCoro::Task<> {
                    *held = std::move(remote);
                    co_return;
                },
                .dropPlaylists =
                    [held = playlists](const QSet<QString> &ids) {
                        QJsonArray kept;
                        for (const QJsonValue &playlist : std::as_const(*held)) {
                            if (!ids.contains(playlist.toObject().value(QStringLiteral("id")).toString()))
                                kept.append(playlist);
                        }
                        *held = kept;
                    },
                .revision = [held = playlists] { return quint64(qHash(QJsonDocument(*held).toJson(QJsonDocument::Compact))); }};
    }
};

} // namespace corvane::testsupport
