#pragma once

#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

namespace corvane::testsupport {

// The PIN gate of a test that sets no PIN: one for the test's process, over preferences kept in
// memory and a keychain of its own (no PIN in it until a test sets one up).
inline platform::PinGate &quietPins()
{
    static platform::PrefsStore prefs;
    static platform::FakeSecureStore secrets;
    static platform::PinGate pins(prefs, secrets);
    return pins;
}

} // namespace corvane::testsupport
