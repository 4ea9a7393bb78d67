// What the debug log may show of outside text (service answers, envelopes):
// secrets masked, control characters escaped, and only the start of it.
//
// maskSecrets: the values of the members "pid", "uid", "pass", "pwd",
// "password", "email", "devid" and "VelmorAuth" (names in any letter case)
// become "***", also inside JSON carried as a string value (the envelope's
// "data"); text that parses as JSON is masked on its document, anything else
// (a cut or damaged answer) by a tolerant scan, and a "VelmorAuth:" header
// line keeps only its name. Everything else is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

std::string maskSecrets(std::string_view text);

// CR, LF, tab, ESC and every other control byte, and bytes that are not
// printable UTF-8, written as \n, \r, \t or \xNN: a logged text cannot forge
// log lines or drive a terminal.
std::string escapeForLog(std::string_view text);

// The masked, escaped start of `text`, at most about `limit` bytes, with the
// whole length noted when it was cut.
std::string logExcerpt(std::string_view text, size_t limit = 300);

}  // namespace host
