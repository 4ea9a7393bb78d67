// Finding libjvm at run time, the host's VM options, and getting the
// process's one Java VM. Nothing here needs the engine: the launcher starts
// the VM with it before the core is loaded.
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

// The host jar this build would use (GRIDORA_HOST_JAR wins).
std::string defaultJarPath();

// The options of a host VM: the class path (the jar, then `classPath`), the
// core library the host class loads, tuningOptions(), the class-data archive
// made beside the jar when it is there, then `extra`.
std::vector<std::string> hostOptions(const std::string& jar, const std::vector<std::string>& classPath,
                                     const std::string& coreLibrary, const std::vector<std::string>& extra);

// libjvm's invocation functions: those of a JVM already in the process, or
// of libjvm opened (`libraryPath`, or the usual places). Opening it takes the
// dynamic loader's lock, as every dlopen and dlsym does; the launcher opens it
// before it loads anything else, so the VM's start does not wait on that.
struct Library {
    using CreateFn = jint (*)(JavaVM**, void**, void*);
    using CreatedFn = jint (*)(JavaVM**, jsize, jsize*);
    CreateFn create = nullptr;
    CreatedFn created = nullptr;
    std::string error;  // set when either is null
};
Library openLibrary(const std::string& libraryPath);

// The process's VM if there is one, else a new one with `options`.
VmResult obtainVM(const Library& library, const std::vector<std::string>& options);

// Uses the JVM already in the process if there is one; otherwise opens libjvm
// (`libraryPath`, or the usual places) and creates a VM with `options`.
VmResult obtainVM(const std::string& libraryPath, const std::vector<std::string>& options);

}  // namespace host::jvm
