#pragma once

#include <QLatin1StringView>

namespace corvane::channels {

// The five channels the host serves to the application module.
inline constexpr QLatin1StringView kSnapshotChannel{"com.tarnwick.corvane/webview_snapshot"};
inline constexpr QLatin1StringView kWindowChromeChannel{"com.tarnwick.corvane/windows_window_chrome"};
inline constexpr QLatin1StringView kDefaultsChannel{"com.tarnwick.corvane/defaults"};
inline constexpr QLatin1StringView kSpeechChannel{"com.tarnwick.corvane/speech"};
inline constexpr QLatin1StringView kDesktopCommandsChannel{"com.tarnwick.corvane/desktop_commands"};

} // namespace corvane::channels
