// assetgen: makes every picture and font the game expects from one manifest.
// The build runs it (target "resources"); people run it for the contact
// sheet and the mock-up. Exit code 0 on success, 1 on a manifest or output
// error, 2 on bad arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generator.h"
#include "looks.h"
#include "manifest.h"
#include "preview.h"

namespace {

// Runs one pass from command line to files: parse the arguments, load the manifest, generate the
// pictures, write the stamp, then build the optional previews. Args carries all the choices from
// parseArgs to main. Each step reports failure as a non-empty string, which main prints to stderr
// before returning, so later steps do not run. The previews come last because they are given the
// same output directory that generation fills.
const char* kUsage =
    "usage: assetgen --manifest FILE --out DIR [options]\n"
    "  --stamp FILE          write FILE (the list of outputs) after a successful run\n"
    "  --only NAME           make only this asset (repeatable)\n"
    "  --no-generate         skip generation; previews use what DIR holds\n"
    "  --contact-sheet FILE  write a PNG of every generated picture\n"
    "  --mockup FILE         write a PNG of the game screen built from the pictures\n"
    "  --theme N --blocks N --overlay none|gameover|pause|loading   mock-up choices\n"
    "  --list-looks          print the looks a manifest may use\n";

// Empty paths mean the option was not given; main skips the stamp, contact sheet or mock-up whose
// path is empty.
struct Args {
    std::string manifest, out, stamp, contactSheet, mockup;
    std::vector<std::string> only;
    assetgen::MockupOptions mockupOptions;
    bool generate = true, listLooks = false;
};

// Accepts whole numbers from 1 to 99 and leaves out untouched otherwise. For "7x" the end pointer
// stops at the x, so it is refused; a number too large for long comes back as the largest or
// smallest long and fails the range test.
bool parseInt(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 99) return false;
    out = static_cast<int>(v);
    return true;
}

// Empty on success, else the complaint.
std::string parseArgs(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i forward as well, so the loop does not read the value again as an option. Returns
        // null when the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // Options without a value must be tested before the else branch, since that branch
        // consumes the next argument before it looks at the name.
        if (arg == "--no-generate") a.generate = false;
        else if (arg == "--list-looks") a.listLooks = true;
        else {
            const char* v = value();
            if (!v) return arg + " needs a value";
            if (arg == "--manifest") a.manifest = v;
            else if (arg == "--out") a.out = v;
            else if (arg == "--stamp") a.stamp = v;
            else if (arg == "--only") a.only.emplace_back(v);
            else if (arg == "--contact-sheet") a.contactSheet = v;
            else if (arg == "--mockup") a.mockup = v;
            else if (arg == "--overlay") a.mockupOptions.overlay = v;
            else if (arg == "--theme") {
                if (!parseInt(v, a.mockupOptions.theme)) return "--theme needs a number";
            } else if (arg == "--blocks") {
                if (!parseInt(v, a.mockupOptions.blockSet)) return "--blocks needs a number";
            } else
                return "unknown option " + arg;
        }
    }
    // Listing the looks needs no manifest or output directory, so this comes before the check for
    // them.
    if (a.listLooks) return {};
    if (a.manifest.empty() || a.out.empty()) return "--manifest and --out are required";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (const std::string err = parseArgs(argc, argv, args); !err.empty()) {
        std::fprintf(stderr, "assetgen: %s\n%s", err.c_str(), kUsage);
        return 2;
    }
    if (args.listLooks) {
        // A string_view need not end in a zero byte, so its length is passed as the precision,
        // which printf expects as an int.
        for (std::string_view name : assetgen::lookNames()) std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
        return 0;
    }
    const assetgen::ManifestResult loaded = assetgen::loadManifest(args.manifest);
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "assetgen: %s: %s\n", args.manifest.c_str(), loaded.error.c_str());
        return 1;
    }
    // The stamp belongs to this block, so a run with --no-generate does not write it even when
    // --stamp is given.
    if (args.generate) {
        const auto start = std::chrono::steady_clock::now();
        const assetgen::GenerateResult r = assetgen::generate(loaded.manifest, args.out, args.only);
        if (!r.error.empty()) {
            std::fprintf(stderr, "assetgen: %s\n", r.error.c_str());
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("assetgen: %zu files in %s (%.1f s)\n", r.written.size(), args.out.c_str(), seconds);
        if (!args.stamp.empty()) {
            // Reached only once generation has reported no error, so a build that watches the
            // stamp does not take a failed run for a finished one.
            std::ofstream stamp(args.stamp, std::ios::trunc);
            for (const std::string& name : r.written) stamp << name << '\n';
            // One test after the loop also catches a file that could not be opened, because the
            // stream stays in its failed state through the writes.
            if (!stamp) {
                std::fprintf(stderr, "assetgen: cannot write %s\n", args.stamp.c_str());
                return 1;
            }
        }
    }
    if (!args.contactSheet.empty()) {
        // Gets the whole manifest even when --only limited what was generated in this run.
        if (const std::string err = assetgen::writeContactSheet(loaded.manifest, args.out, args.contactSheet); !err.empty()) {
            std::fprintf(stderr, "assetgen: contact sheet: %s\n", err.c_str());
            return 1;
        }
    }
    if (!args.mockup.empty()) {
        // The overlay name arrives here as typed; parseArgs checks only the two numbers.
        if (const std::string err = assetgen::writeMockup(loaded.manifest, args.out, args.mockupOptions, args.mockup);
            !err.empty()) {
            std::fprintf(stderr, "assetgen: mock-up: %s\n", err.c_str());
            return 1;
        }
    }
    return 0;
}
