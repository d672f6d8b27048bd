#pragma once

#include <QUrl>

// The audio library's part of the composition root.
namespace corvane::library {

inline constexpr QLatin1StringView kAudioPlayerRoute{"/audio-player"};
// The full-screen player (file, playlist, initialIndex), served as qrc by the Corvane.Library module.
inline QUrl audioPlayerScreenPage() { return QUrl(QStringLiteral("qrc:/Corvane/Library/qml/AudioPlayerScreen.qml")); }

// Registers the player's route with the app navigator. Link corvane_library_viewsplugin, import it
// with Q_IMPORT_QML_PLUGIN(Corvane_LibraryPlugin) and add "qrc:/" to the engine's import path.
void install();

} // namespace corvane::library
