// The yardstick for the host's start-up: a process that only embeds a Java
// VM the way the launcher does (same library search, same options but the
// class path) and ends once the VM answers. Run beside the launcher by
// bench/start.sh; never by the tests.
#include <cstdio>

#include "java_vm.h"

int main() {
    const auto got = host::jvm::obtainVM("", {"-Xrs", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-XX:-UsePerfData"});
    if (!got.vm) {
        std::fprintf(stderr, "bare_jvm: %s\n", got.error.c_str());
        return 1;
    }
    JNIEnv* env = nullptr;
    if (got.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK || env == nullptr) return 1;
    return env->FindClass("java/lang/Object") != nullptr ? 0 : 1;
}
