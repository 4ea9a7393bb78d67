// Finding libjvm at run time and getting the process's one Java VM.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace host::jvm {

struct VmResult {
    JavaVM* vm = nullptr;
    bool created = false;  // false: adopted a VM that already existed
    std::string error;     // set when vm is null
};

// The options every VM of ours starts with, before the class path and the
// class-data archive: the host's, and the bare embed's that bench/start.sh
// measures it against.
std::vector<std::string> tuningOptions();

// Uses the JVM already in the process if there is one; otherwise opens libjvm
// (`libraryPath`, or the usual places) and creates a VM with `options`.
VmResult obtainVM(const std::string& libraryPath, const std::vector<std::string>& options);

}  // namespace host::jvm
