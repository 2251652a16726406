#pragma once
#include <string>
#include <string_view>

namespace qnworld {

// `text` as it may be shown on a terminal or written into one line of a
// file's header: every control character, C0 (bytes below 0x20), DEL and
// the C1 characters U+0080 .. U+009F in UTF-8, is replaced by its escape
// ("\x0A", "\x1B", "\u009B"), so that a name read from a damaged or hostile
// file can neither break the line it stands in nor drive the terminal.
// Every other byte, backslashes and invalid UTF-8 included, is kept, so that
// ordinary text comes out exactly as it went in.
std::string printableText(std::string_view text);

// Whether printableText would keep `text` as it is.
bool isPrintableText(std::string_view text);

}  // namespace qnworld
