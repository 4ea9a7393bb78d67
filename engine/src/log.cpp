// Debug and Android-style logs: formatted once, written to stderr and handed
// to the test sink when one is installed.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Each printf-style call becomes one LogLine, which emit prints to stderr unless quiet is set and
// then hands to the sink. The mutex guards both the sink and the quiet flag, and holding it over
// the print keeps two threads from printing at once.
std::mutex g_mutex;  // the host logs from Java threads too
LogSink g_sink;
bool g_quiet = false;

// Formats in two passes, the first only to learn the length. That pass uses up its va_list, hence
// the copy; a format error returns the raw format string.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return format;
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte is for the terminator, which lands on the string's own closing null.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

const char* priorityLetter(LogPriority p) {
    switch (p) {
        case LogPriority::Verbose: return "V";
        case LogPriority::Debug: return "D";
        case LogPriority::Info: return "I";
        case LogPriority::Warn: return "W";
        case LogPriority::Error: return "E";
    }
    return "?";
}

void emit(const LogLine& line) {
    LogSink sink;
    {
        std::lock_guard lock(g_mutex);
        if (!g_quiet) {
            if (line.android)
                std::fprintf(stderr, "%s/%s: %s\n", priorityLetter(line.priority), line.tag.c_str(),
                             line.text.c_str());
            else
                std::fprintf(stderr, "%s\n", line.text.c_str());
        }
        sink = g_sink;
    }
    // Called on a copy after the lock is released, so a sink may log or replace itself without
    // deadlocking. Quiet does not silence it.
    if (sink) sink(line);
}

}  // namespace

void logDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogLine line{.text = vformat(format, args)};
    va_end(args);
    emit(line);
}

void logAndroid(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogLine line{.android = true, .priority = priority, .tag = tag, .text = vformat(format, args)};
    va_end(args);
    emit(line);
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void setLogQuiet(bool quiet) {
    std::lock_guard lock(g_mutex);
    g_quiet = quiet;
}

}  // namespace engine
