// What the `gridora` launcher hands the game module it loads
// (libgridora_desktop_main.so): plain C, so the two agree whatever each was
// built with.
#pragma once

extern "C" {

// A Java VM the launcher began making before it loaded the module.
struct GridoraPrestartedVM {
    void* context;
    // Waits until the VM is made. The VM (a JavaVM*, attached to no thread),
    // or null with *error set to why (a text the launcher keeps).
    void* (*wait)(void* context, const char** error);
};

// The launcher's whole command line; `vm` is null when the launcher began no
// VM (--no-host, no host jar, a mistake in the options). Returns the exit code.
int gridora_desktop_main(int argc, char** argv, const GridoraPrestartedVM* vm);
using GridoraDesktopMain = int (*)(int argc, char** argv, const GridoraPrestartedVM* vm);

}
