// UTF-8 encoding of one code point, shared by the JNI string conversion and
// the log masking (which decodes JSON \u escapes), and the check of one
// sequence, shared by the log escaping, the settings reader, the service's
// text checks and the online screens' cleaning of outside texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

void appendUtf8(char32_t cp, std::string& out);

// Length of the well-formed UTF-8 sequence at `at` (no overlong form, no
// surrogate, at most U+10FFFF) and its code point; 0 when there is none.
size_t utf8Sequence(std::string_view text, size_t at, char32_t& cp);

bool isUtf8(std::string_view text);

}  // namespace host
