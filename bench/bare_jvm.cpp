// The yardstick for the host's start-up: a process that only embeds a Java
// VM the way the launcher does (same library search, the host's tuning
// options, the JDK's own class-data archive instead of the host's) and ends
// once the VM answers. Run beside the launcher by
// bench/start.sh; never by the tests.
#include <cstdio>

#include "java_vm.h"

int main() {
    const auto got = host::jvm::obtainVM("", host::jvm::tuningOptions());
    if (!got.vm) {
        std::fprintf(stderr, "bare_jvm: %s\n", got.error.c_str());
        return 1;
    }
    JNIEnv* env = nullptr;
    if (got.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK || env == nullptr) return 1;
    return env->FindClass("java/lang/Object") != nullptr ? 0 : 1;
}
