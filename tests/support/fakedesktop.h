#pragma once

#include "platform/desktoplayers.h"
#include "platform/clipboard.h"
#include "platform/ffmpegrunner.h"
#include "platform/filepicker.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/notifier.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "platform/videoplayer.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// The desktop's layers of a test: fakes that record what a screen asks of them, handed as the
// composition root hands the real ones (to the states it makes, and as its views' engine's table).
struct FakeDesktop {
    platform::FakeFilePicker filePicker;
    platform::FakeShareSheet shareSheet;
    platform::FakeLauncher launcher;
    platform::FakeClipboard clipboard;
    platform::FakeNotifier notifier;
    // A real client: what a screen fetches goes to the test's loopback servers.
    platform::HttpClient http;
    // Focused and in front until the test says otherwise.
    platform::FakeLifecycle lifecycle;
    // A runner of the ffmpeg and ffprobe on PATH, as the program's.
    platform::FfmpegRunner ffmpeg;
    // Players that make nothing, as a desktop without a media back-end; a test that plays hands its own.
    platform::PlayerBackends players = platform::PlayerBackends::none();
    // Secrets in memory, never the keychain.
    platform::FakeSecureStore secrets;

    platform::DesktopLayers layers()
    {
        return {.filePicker = filePicker, .shareSheet = shareSheet, .launcher = launcher, .clipboard = clipboard, .notifier = notifier, .http = http, .lifecycle = lifecycle, .ffmpeg = ffmpeg, .players = players, .secrets = secrets};
    }
    void attachTo(QQmlEngine &engine) { uikit::attachTable(engine, layers()); }
};

// The layers of a test that follows none of them, answering as a desktop without them would: a
// picker that cancels, a share sheet and a launcher that take nothing, a clipboard in memory and
// notices no one sees.
inline FakeDesktop &quietDesktop()
{
    static FakeDesktop desktop;
    [[maybe_unused]] static const bool answersAsNone = [] {
        desktop.shareSheet.outcome = platform::ShareOutcome::Unavailable;
        desktop.launcher.accepts = false;
        return true;
    }();
    return desktop;
}

// What a test hands its engine in place of the quiet desktop's own layers.
struct DesktopOverrides {
    platform::Launcher *launcher = nullptr;
    platform::Clipboard *clipboard = nullptr;
    const platform::FfmpegRunner *ffmpeg = nullptr;
    const platform::PlayerBackends *players = nullptr;
    platform::SecureStore *secrets = nullptr;
};

// The quiet desktop's layers as engine's table, with the test's own where it hands them.
inline void attachQuietDesktop(QQmlEngine &engine, DesktopOverrides own)
{
    FakeDesktop &quiet = quietDesktop();
    uikit::attachTable(engine, platform::DesktopLayers{.filePicker = quiet.filePicker,
                                                       .shareSheet = quiet.shareSheet,
                                                       .launcher = own.launcher ? *own.launcher : quiet.launcher,
                                                       .clipboard = own.clipboard ? *own.clipboard : quiet.clipboard,
                                                       .notifier = quiet.notifier,
                                                       .http = quiet.http,
                                                       .lifecycle = quiet.lifecycle,
                                                       .ffmpeg = own.ffmpeg ? *own.ffmpeg : quiet.ffmpeg,
                                                       .players = own.players ? *own.players : quiet.players,
                                                       .secrets = own.secrets ? *own.secrets : quiet.secrets});
}

} // namespace corvane::testsupport
