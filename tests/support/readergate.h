#pragma once

// The gate for the HTML reader helper that a test folder may build beside its test programs
// (corvane_hold_html_reader in tests/support/CMakeLists.txt), where the program looks for the helper
// first. A page that holds kHoldTheReader is held there: the gate takes the name kHeldReaderName and
// waits, working on nothing, until it is killed. Every other page goes on to the real helper, in the
// same process, with the same arguments and input.
namespace corvane::testsupport {

inline constexpr char kHoldTheReader[] = "<!--hold-the-reader-->";
// The name the held gate takes (its process's comm, at most 15 characters).
inline constexpr char kHeldReaderName[] = "held-reader";

} // namespace corvane::testsupport
