#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>

#include <optional>

class QQmlEngine;

namespace corvane::audio {
class AudioMetadataService;
}

namespace corvane::library {

// Serves the views a local track's own cover as image://trackart/<key>. A key is an opaque digest
// standing for one file that a view was given a source for; any other key answers no picture, so a
// page or a crafted address cannot make it read a file the library does not already show. The cover
// is the tag reader's small one, read and then decoded by the picture provider's decoder, within its
// limits and off the UI thread. Art a screen holds in its hand is a uikit::Picture.
class TrackArtProvider : public QQuickAsyncImageProvider {
public:
    static constexpr auto kName = "trackart";

    // The image source of path's cover (empty for an empty path); the path becomes known here.
    static QString sourceFor(const QString &path);
    // The file a key stands for, if a source was made for it.
    static std::optional<QString> pathFor(const QString &key);
    // Covers come from tags (which outlives every engine it serves).
    explicit TrackArtProvider(audio::AudioMetadataService &tags);

    // Registers the provider over tags on engine (once per engine; the engine owns it).
    static void attach(QQmlEngine &engine, audio::AudioMetadataService &tags);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    audio::AudioMetadataService &m_tags;
};

} // namespace corvane::library
