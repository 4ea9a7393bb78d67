// What the service accepts as text: strict UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF), and for one-line display texts no
// control character of either range, no line or paragraph separator and no
// bidirectional override, so one player's name cannot garble a list that
// others read.
#pragma once

#include <cstddef>
#include <string_view>

namespace service {

bool isStrictUtf8(std::string_view text);
// C0 controls and DEL.
bool hasControl(std::string_view text);
// Strict UTF-8 without controls (C0, DEL, C1), U+2028/U+2029 or the
// bidirectional embeddings, overrides and isolates.
bool isOneLine(std::string_view text);
// Code points in strict UTF-8 text.
size_t characterCount(std::string_view text);

}  // namespace service
