// One call of a static host method, in the order every wrapper follows: look
// the method up (javaInvoke::getStaticMethodInfo), add the arguments in the
// host's order, call, then free the strings, the class and the result.
//
//   HostCall call("showAds", "(I)V");
//   if (call) call.arg(1).callVoid();
//
// A failed lookup has already been logged; the call* operations then return
// the fallback (nothing, false, the empty text). A Java exception thrown by
// the host is cleared and logged under the host method's name.
#pragma once

#include <jni.h>

#include <array>
#include <string>
#include <string_view>

#include "host/java_invoke.h"

namespace host {

class HostCall {
public:
    HostCall(const char* method, const char* signature);
    ~HostCall();
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

    explicit operator bool() const { return m_found; }

    HostCall& arg(int value);
    HostCall& arg(bool value);
    HostCall& arg(std::string_view text);
    HostCall& arg(const std::string& text) { return arg(std::string_view(text)); }
    HostCall& arg(const char* text) { return arg(std::string_view(text)); }

    void callVoid();
    bool callBoolean();
    std::string callString();

private:
    static constexpr size_t kMaxArgs = 4;  // the widest host method takes four
    bool ready() const;  // found, and every argument could be made

    const char* m_method;
    JniMethodInfo m_info;
    bool m_found = false;
    bool m_argsOk = true;
    std::array<jvalue, kMaxArgs> m_args{};
    std::array<jstring, kMaxArgs> m_strings{};
    size_t m_argCount = 0;
    size_t m_stringCount = 0;
};

}  // namespace host
