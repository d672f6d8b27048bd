#pragma once

namespace corvane::assistant {

// The assistant in the running program: its start-up steps (the on/off switch read from the
// preferences, the one intent dispatcher on the app's navigator), the settings switch, the floating
// launcher above the screens and the voice input's unavailable message. Called before the shell
// starts.
void install();

} // namespace corvane::assistant
