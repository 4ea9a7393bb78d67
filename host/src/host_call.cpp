// HostCall: the shared call pattern of the javaInvoke wrappers.
#include "host_call.h"

#include <cassert>

#include "jni_support.h"

namespace host {

// Keeps the pointer to the method name, not a copy, for the later exception log; the name must
// outlive this object.
HostCall::HostCall(const char* method, const char* signature) : m_method(method) {
    m_found = javaInvoke::getStaticMethodInfo(m_info, method, signature);
}

// Without a found method no string was ever made, so there is nothing to free. The record goes
// last because its env is still needed to delete the strings.
HostCall::~HostCall() {
    if (!m_found) return;
    for (size_t i = 0; i < m_stringCount; ++i) {
        if (m_strings[i]) m_info.env->DeleteLocalRef(m_strings[i]);
    }
    javaInvoke::releaseMethodInfo(m_info);
}

HostCall& HostCall::arg(int value) {
    assert(m_argCount < kMaxArgs);
    if (m_found && m_argCount < kMaxArgs) m_args[m_argCount++].i = value;
    return *this;
}

HostCall& HostCall::arg(bool value) {
    assert(m_argCount < kMaxArgs);
    if (m_found && m_argCount < kMaxArgs) m_args[m_argCount++].z = value ? JNI_TRUE : JNI_FALSE;
    return *this;
}

HostCall& HostCall::arg(std::string_view text) {
    assert(m_argCount < kMaxArgs);
    if (!m_found || m_argCount >= kMaxArgs) return *this;
    jstring s = jni::toJava(m_info.env, text);
    // A failed string still takes its slot, so later arguments keep their positions, but ready()
    // then stays false and the host method is not called.
    if (!s) m_argsOk = false;
    m_strings[m_stringCount++] = s;
    m_args[m_argCount++].l = s;
    return *this;
}

bool HostCall::ready() const { return m_found && m_argsOk; }

void HostCall::callVoid() {
    if (!ready()) return;
    // JNI reads the array by the method's signature and checks neither count nor types, so the
    // arg() calls must match it in order and kind.
    m_info.env->CallStaticVoidMethodA(m_info.classID, m_info.methodID, m_args.data());
    jni::clearException(m_info.env, m_method);
}

bool HostCall::callBoolean() {
    if (!ready()) return false;
    const jboolean result = m_info.env->CallStaticBooleanMethodA(m_info.classID, m_info.methodID, m_args.data());
    // After a throw the returned value means nothing, so the fallback is given instead.
    if (jni::clearException(m_info.env, m_method)) return false;
    return result == JNI_TRUE;
}

std::string HostCall::callString() {
    if (!ready()) return {};
    jni::LocalRef<jstring> result(
        m_info.env,
        static_cast<jstring>(m_info.env->CallStaticObjectMethodA(m_info.classID, m_info.methodID, m_args.data())));
    // Must come before the text is read: JNI does not allow string access while an exception is
    // pending.
    if (jni::clearException(m_info.env, m_method)) return {};
    return jni::toNative(m_info.env, result.get());
}

}  // namespace host
