// JNI plumbing shared by the host bridge's files: text conversion between our
// UTF-8 strings and Java strings, a local-reference owner, and the one place
// where a pending Java exception is cleared and logged.
//
// Texts go through UTF-16 (NewString / GetStringRegion), not JNI's "modified
// UTF-8" calls, which turn characters outside the BMP and NUL bytes into
// sequences that are not UTF-8: an answer would not reach a subscriber byte for
// byte. Invalid UTF-8 from our side becomes U+FFFD; so does a lone surrogate
// from Java's side.
#pragma once

#include <jni.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace host::jni {

// Empty for a null reference.
std::string toNative(JNIEnv* env, jstring text);
// Null (with the exception cleared) only when the JVM is out of memory.
jstring toJava(JNIEnv* env, std::string_view utf8);

// Clears a pending exception, logging "Java exception in <where>: <text>".
// Returns true when there was one.
bool clearException(JNIEnv* env, const char* where);
// Clears a pending exception and returns its toString() text (empty: none).
std::string takeException(JNIEnv* env);

// The resolved Java VM: the director's when it has one, else the one given to
// javaInvoke::registerJavaVM, else the one a start under way brings (waited
// for: see setPendingStart). Null when there is none.
JavaVM* registeredVM();

// While a host start runs on a thread of its own (JavaHostLaunch), a host call
// that finds no VM waits through `wait` instead of taking its fallback at once;
// `wait` returns the VM, or null when the start failed. An empty function ends
// the waiting. Never called while the start's own thread runs Java code.
void setPendingStart(std::function<JavaVM*()> wait);

// Owns one local reference; deleting it keeps long native loops (the main
// thread is never inside a Java frame) from filling the local table.
template <class T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& other) noexcept
        : m_env(other.m_env), m_ref(std::exchange(other.m_ref, nullptr)) {}

    T get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }
    void reset() {
        if (m_ref) m_env->DeleteLocalRef(m_ref);
        m_ref = nullptr;
    }

private:
    JNIEnv* m_env;
    T m_ref;
};

}  // namespace host::jni
