// The shared core library: every subsystem is linked into it whole. This file
// only names the library's version for the host's log.
extern "C" __attribute__((visibility("default"))) const char* gridora_core_version() {
    return "gridora-core 1";
}
