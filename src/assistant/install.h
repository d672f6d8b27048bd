#pragma once

namespace corvane::navigation {
struct MainNavNeighbours;
}

namespace corvane::assistant {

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

} // namespace corvane::assistant
