#pragma once

namespace corvane::platform {

class Clipboard;
class FfmpegRunner;
class FilePicker;
class HttpClient;
class Launcher;
class Lifecycle;
class Notifier;
class SecureStore;
class ShareSheet;
struct PlayerBackends;

// The desktop's layers a screen reaches: made once by the composition root (platform::Installed),
// which attaches this table to the engine that makes the views. A state that QML makes reads it from
// its engine (uikit::tableOf); one made in C++ is handed the layer it uses.
struct DesktopLayers {
    FilePicker &filePicker;
    ShareSheet &shareSheet;
    Launcher &launcher;
    Clipboard &clipboard;
    Notifier &notifier;
    // The program's one HTTP client.
    HttpClient &http;
    // Focus, the background and the end of the process.
    Lifecycle &lifecycle;
    // The program's one runner of ffmpeg and ffprobe (thumbnails, media facts, preview frames).
    const FfmpegRunner &ffmpeg;
    // The program's audio and video players (the viewers, the inline and preview players).
    const PlayerBackends &players;
    // Where the secrets live (the system keychain).
    SecureStore &secrets;
};

} // namespace corvane::platform
