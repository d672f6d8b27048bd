#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace corvane::navigation {
struct MainNavNeighbours;
}
namespace corvane::platform {
class PrefsStore;
}

namespace corvane::assistant {

struct DispatcherServices;

// The main navigation's actions on the assistant's host bridge: a main navigation attaches when it
// starts; one that ends detaches only while it is still the one attached, so a newer one keeps its
// actions.
void installHostBridge(navigation::MainNavNeighbours &neighbours);

// The route of the assistant's key command (the desktop's command bridge): opens the chat sheet
// over the current screen.
void openChatSheet();

// What the start-up sequence runs of the assistant, the holders it offers to the screens and its
// floating launcher above them; the composition root hands them to the start-up and the shell.
struct StartupHooks {
    std::function<void(platform::PrefsStore &)> applyPrefs;
    std::function<void(platform::PrefsStore &)> applyVoicePrefs;
    std::function<void()> installIntentDispatcher;
    QObject *assistant = nullptr;
    QObject *pageContext = nullptr;
    QObject *diagnostics = nullptr;
    QUrl floatingLauncher;
};

// The assistant in the running program: the settings switch and the voice input's unavailable
// message; it answers its start-up steps (the on/off switch read from the preferences, the one
// intent dispatcher on the app's navigator) and the floating launcher. Called before the shell
// starts.
StartupHooks install();

// What the program's intent dispatcher runs on: the app's navigator (screens of the assistant's own
// open inside its screen host, the route "/ossel-screen"), the browser session, the settings'
// neighbours and the assistant's own services.
DispatcherServices dispatcherServices();
// The screen host's route on the app's navigator (install() registers it).
void registerScreenHost();

} // namespace corvane::assistant
