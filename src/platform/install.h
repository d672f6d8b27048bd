#pragma once

#include "platform/camerapermission.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/notifier.h"
#include "platform/qmlnetwork.h"
#include "platform/quickfilepicker.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "platform/videoplayer.h"

#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace corvane::platform {

// The layers the program runs on: some installed as their layer's instance, the desktop's (desktop())
// handed by reference to their users. The composition root keeps this alive longer than everything
// built on it.
struct Installed {
    explicit Installed(const QString &prefsPath)
        : prefs(prefsPath)
    {
    }

    // The main window: the lifecycle watches it, file dialogs open over it, and what its QML
    // fetches is cached on disk (the cache folder's "qml-network").
    void attachWindow(QQmlEngine &engine, QQuickWindow &window);
    // The desktop's layers as the views' engine holds them.
    DesktopLayers desktop()
    {
        return {.filePicker = filePicker, .shareSheet = shareSheet, .launcher = launcher, .clipboard = clipboard, .notifier = notifier, .http = http, .lifecycle = lifecycle, .ffmpeg = ffmpeg, .players = players, .secrets = secureStore};
    }

    JsonFilePrefsStore prefs;
    KeychainSecureStore secureStore;
    HttpClient http;
    DBusNotifier notifier{QStringLiteral("Corvane")};
    DesktopLauncher launcher;
    SystemClipboard clipboard;
    GuiLifecycle lifecycle;
    QuickFilePicker filePicker;
    UnavailableShareSheet shareSheet;
    // Handed to the QR scanner by the composition root.
    DesktopCameraPermission camera{launcher};
    // The C library's trim after the web views' bursts, handed to the web view host.
    MemoryTrim memoryTrim;
    // The ffmpeg and ffprobe programs on PATH, handed to the media services that run them.
    FfmpegRunner ffmpeg;
    // libmpv's players, handed to the audio engine and to every screen that plays.
    PlayerBackends players = mpvPlayerBackends();
    std::unique_ptr<CachedQmlNetwork> qmlNetwork;
};

// The preferences file in appDataDir, loaded before anything reads a setting; secrets in the system
// keychain only (secureStore, handed to each service that keeps one); one HTTP client and one notifier for every subsystem; the desktop's opener,
// clipboard, focus and background, file dialogs, and the share sheet this platform does not have.
std::unique_ptr<Installed> install(const QString &appDataDir);

} // namespace corvane::platform
