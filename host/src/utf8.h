// Internal: UTF-8 encoding of one code point, shared by the JNI string
// conversion and the log masking (which decodes JSON \u escapes).
#pragma once

#include <string>

namespace host {

void appendUtf8(char32_t cp, std::string& out);

}  // namespace host
