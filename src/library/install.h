#pragma once

#include "library/libraryservice.h"

#include <QUrl>

#include <memory>

namespace corvane::platform {
class PrefsStore;
}

// The audio library's part of the composition root.
namespace corvane::library {

// The full-screen player (file, playlist, initialIndex), served as qrc by the Corvane.Library module.
inline QUrl audioPlayerScreenPage() { return QUrl(QStringLiteral("qrc:/Corvane/Library/qml/AudioPlayerScreen.qml")); }

// The library store, installed as LibraryService's instance while this lives.
struct Installed {
    explicit Installed(platform::PrefsStore &prefs) : library(prefs) {}
    ~Installed();
    LibraryService library;
};

// The library over the preferences, and the player's route (shell::Routes::audioPlayer) with the app
// navigator, so that the downloads screen opens it without linking this module. The views need
// corvane_library_viewsplugin, imported with Q_IMPORT_QML_PLUGIN(Corvane_LibraryPlugin).
std::unique_ptr<Installed> install(platform::PrefsStore &prefs);

} // namespace corvane::library
