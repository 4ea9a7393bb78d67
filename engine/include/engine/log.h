// The engine's two logs: the debug log (short free-form lines) and an
// Android-style log with a priority and a tag. On desktop both go to stderr.
// Tests may install a sink to read what was logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

// printf-style debug log line ("devkey: %s").
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Android log line: priority, tag ("JavaInvoke"), printf-style text.
void logAndroid(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

struct LogLine {
    bool android = false;           // false: debug log
    LogPriority priority = LogPriority::Debug;
    std::string tag;                // empty for the debug log
    std::string text;
};

// Receives every line (after formatting) in addition to stderr; null to remove.
using LogSink = std::function<void(const LogLine&)>;
void setLogSink(LogSink sink);

// Silences stderr output (tests and benchmarks); sinks still receive lines.
void setLogQuiet(bool quiet);

}  // namespace engine
