// Text conversion, exception clearing and the VM registration behind jni_support.h.
#include "jni_support.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/director.h"
#include "engine/log.h"
#include "host/java_invoke.h"
#include "common/utf8.h"

namespace host::jni {
namespace {

// Holds the process-wide sources of the Java VM and the conversions that carry text and exceptions
// across JNI. registeredVM asks the director first, then the directly registered pointer, then a
// pending start, which may block. Strings cross as UTF-16 in both directions, with malformed input
// replaced rather than rejected. Exception text takes the same path: clearException logs what
// takeException read through toNative.
std::atomic<void*> g_directVM{nullptr};
std::mutex g_pendingMutex;
std::function<JavaVM*()> g_pending;  // guarded by g_pendingMutex

constexpr char16_t kReplacement = 0xFFFD;

// Appends the UTF-16 form of `utf8`; each invalid byte sequence (bad lead,
// truncated, overlong, surrogate, beyond U+10FFFF) becomes one U+FFFD.
void utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    // One unit per input byte is always enough: sequences of up to three bytes give one unit, four
    // bytes give two, and an invalid sequence gives one.
    out.reserve(out.size() + utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // C0 and C1 are left out because they could only start overlong forms; leads above F4
        // would pass U+10FFFF. `min` is the smallest code point that needs this length.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2; cp = b0 & 0x1F; min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3; cp = b0 & 0x0F; min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4; cp = b0 & 0x07; min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        int taken = 1;
        // Stops at the first byte that is not a continuation, so that byte is decoded afresh. E2
        // 82 41 gives one U+FFFD for the first two bytes and then "A".
        while (taken < length && i + taken < n) {
            const auto b = static_cast<unsigned char>(utf8[i + taken]);
            if ((b & 0xC0) != 0x80) break;
            cp = (cp << 6) | (b & 0x3F);
            ++taken;
        }
        // Examples: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 gives the
        // surrogate D800; F4 90 80 80 gives 0x110000.
        if (taken < length || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i += taken;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the remaining 20 bits into two halves. U+1F600 leaves 0xF600, which becomes
            // D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<size_t>(length);
    }
}

std::string utf16ToUtf8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
            // increment then skips the low half, which would otherwise be read as a lone
            // surrogate.
            appendUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(kReplacement, out);
        } else {
            appendUtf8(u, out);
        }
    }
    return out;
}

}  // namespace

std::string toNative(JNIEnv* env, jstring text) {
    if (!text) return {};
    const jsize length = env->GetStringLength(text);
    if (length <= 0) return {};
    std::u16string units(static_cast<size_t>(length), u'\0');
    static_assert(sizeof(jchar) == sizeof(char16_t));
    // Copies into our own buffer, so there are no string characters to release afterwards.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return utf16ToUtf8(units);
}

jstring toJava(JNIEnv* env, std::string_view utf8) {
    std::u16string units;
    utf8ToUtf16(utf8, units);
    // The length counts UTF-16 units, not bytes, and is passed explicitly, so embedded NULs
    // survive. The caller owns the returned local reference.
    jstring result = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!result) clearException(env, "NewString");
    return result;
}

std::string takeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    // Must come before the lookups below, since JNI forbids most calls while an exception is
    // pending. The local reference keeps the throwable alive after the clear.
    env->ExceptionClear();
    std::string description = "(no description)";
    LocalRef<jclass> throwable(env, env->FindClass("java/lang/Throwable"));
    if (throwable && thrown) {
        jmethodID toString = env->GetMethodID(throwable.get(), "toString", "()Ljava/lang/String;");
        if (toString) {
            LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), toString)));
            // A toString() that itself throws leaves the placeholder text in place.
            if (!env->ExceptionCheck() && text) description = toNative(env, text.get());
        }
    }
    env->ExceptionClear();  // whatever describing it may have thrown
    return description;
}

bool clearException(JNIEnv* env, const char* where) {
    if (!env->ExceptionCheck()) return false;
    const std::string description = takeException(env);
    engine::logAndroid(engine::LogPriority::Debug, "JavaInvoke", "Java exception in %s: %s", where,
                       description.c_str());
    return true;
}

JavaVM* registeredVM() {
    if (engine::Director::exists()) {
        // A director without a VM falls through to the other sources.
        if (void* vm = engine::Director::get().javaVM()) return static_cast<JavaVM*>(vm);
    }
    if (void* vm = g_directVM.load()) return static_cast<JavaVM*>(vm);
    std::function<JavaVM*()> wait;
    {
        std::lock_guard lock(g_pendingMutex);
        // Copied so that a waiter keeps its function, and what that captured, even if
        // setPendingStart replaces it meanwhile.
        wait = g_pending;
    }
    // Called unlocked: the wait may finish the start, which clears it.
    return wait ? wait() : nullptr;
}

void setPendingStart(std::function<JavaVM*()> wait) {
    std::lock_guard lock(g_pendingMutex);
    g_pending = std::move(wait);
}

}  // namespace host::jni

// Passing null withdraws the pointer. A VM held by the director still takes precedence over it.
void javaInvoke::registerJavaVM(void* vm) { host::jni::g_directVM.store(vm); }
