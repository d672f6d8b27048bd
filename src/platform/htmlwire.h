#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// The compact form in which the HTML reader helper hands a parsed page back to the program: the
// tree in document order, each element as its tag, its attributes and the number of its children,
// each text as itself; comments and the doctype are left out. Numbers are 32-bit in the machine's
// order (writer and reader run on the same machine).
//
//   "CVH1" node* 'Z'
//   node: 'E' tag attributes:u32 (name value)* children:u32 node*children | 'T' text
//   tag, name, value, text: length:u32 bytes (UTF-8)
namespace corvane::platform::htmlwire {

inline constexpr char kMagic[4] = {'C', 'V', 'H', '1'};
inline constexpr char kElement = 'E';
inline constexpr char kText = 'T';
inline constexpr char kEnd = 'Z';

// The tree builder's memory is the helper's address space less the page and this much: the helper's
// own image (about 6 MiB: the C and C++ libraries and gumbo), its stack (neither the parse nor the
// writing recurses: well under 1 MiB of it is used), the 2 MiB the arena maps past a chunk for a
// moment to place it at its boundary, and the few buffers of the writing, with room to spare.
inline constexpr std::size_t kProcessReserve = 16u * 1024 * 1024;

// Parses length bytes of HTML (HTML5 rules) with at most budget bytes of memory for the parser
// and, unless it is 0, processorMs of the calling thread's processor time, and hands the compact
// form to sink in pieces; a sink that answers false stops the writing. False, with nothing
// written, when the parse needed more than either: the page is too complex. freeTree false leaves
// the parser's memory to the process's exit, which the helper is about to make.
bool write(const char *html, std::size_t length, std::size_t budget, std::uint64_t processorMs,
           const std::function<bool(std::string_view)> &sink, bool freeTree);

} // namespace corvane::platform::htmlwire
