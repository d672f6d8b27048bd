#pragma once

namespace corvane::navigation {
struct MainNavNeighbours;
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

// The assistant in the running program: its start-up steps (the on/off switch read from the
// preferences, the one intent dispatcher on the app's navigator), the settings switch, the floating
// launcher above the screens and the voice input's unavailable message. Called before the shell
// starts.
void install();

// What the program's intent dispatcher runs on: the app's navigator (screens of the assistant's own
// open inside its screen host, the route "/ossel-screen"), the browser session, the settings'
// neighbours and the assistant's own services.
DispatcherServices dispatcherServices();
// The screen host's route on the app's navigator (install() registers it).
void registerScreenHost();

} // namespace corvane::assistant
