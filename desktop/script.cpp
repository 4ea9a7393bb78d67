// Parser of the runner's input scripts.
#include "script.h"

#include <cmath>
#include <sstream>

#include "engine/input.h"

namespace desktop {
namespace {

// Succeeds only when the whole word is a finite number: "1.5x" leaves a character unread, and
// "inf" parses but is turned down. `out` may already be overwritten when this returns false, so
// callers use it only on success.
bool toFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// Same whole-word rule for decimal integers: "1.5" stops after one of its three characters and
// fails. Text that is no number, or one too large for int, makes stoi throw and also gives false.
bool toInt(const std::string& s, int& out) {
    try {
        size_t used = 0;
        out = std::stoi(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Out of line: GCC 12 misreads the variant's inactive string when the push is inlined.
[[gnu::noinline]] void add(ParsedScript& out, int line, Command command) {
    out.commands.push_back(ScriptLine{line, std::move(command)});
}

}  // namespace

// Stops at the first bad line. Commands read before it stay in the result, so a caller must look
// at `error` before running any. `frameInterval` divides seconds and must not be zero.
ParsedScript parseScript(const std::string& text, const std::string& name, double frameInterval) {
    ParsedScript out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Cuts `raw` itself, so the commands that take the rest of the line cannot hold a '#' in
        // their text either.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        // Splitting treats a carriage return as a blank, so word arguments are clean in files with
        // CRLF endings; `raw` still holds it, and the text commands trim it themselves.
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;

        // Only records the message; each use must be followed by a break, which leaves the line
        // loop.
        auto fail = [&](const std::string& why) {
            out.error = name + ":" + std::to_string(lineNo) + ": " + why;
        };
        const std::string& cmd = w[0];
        const size_t args = w.size() - 1;

        if (cmd == "wait") {
            if (args != 1) { fail("wait takes one argument: frames (wait 30) or seconds (wait 1.5s)"); break; }
            std::string a = w[1];
            int frames = 0;
            if (!a.empty() && a.back() == 's') {
                float secs = 0;
                if (!toFloat(a.substr(0, a.size() - 1), secs) || secs < 0) { fail("bad seconds '" + a + "'"); break; }
                // At an interval of 1/60 s, "1.5s" gives 90 frames; the result is rounded to the
                // nearest whole frame.
                frames = static_cast<int>(std::lround(secs / frameInterval));
            } else if (!toInt(a, frames) || frames < 0) {
                fail("bad frame count '" + a + "'");
                break;
            }
            add(out, lineNo, Wait{frames});
        } else if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "cancel" || cmd == "tap") {
            Pointer p;
            p.kind = cmd == "down" ? Pointer::Down : cmd == "move" ? Pointer::Move
                   : cmd == "up" ? Pointer::Up : cmd == "cancel" ? Pointer::Cancel : Pointer::Tap;
            // The count is tested first, so w[1] and w[2] are read only when they exist.
            if (args != 2 || !toFloat(w[1], p.x) || !toFloat(w[2], p.y)) { fail(cmd + " takes X Y in design units"); break; }
            add(out, lineNo, p);
        } else if (cmd == "drag") {
            Drag d;
            // Without the fifth argument `steps` keeps the default of 10 from Drag.
            if ((args != 4 && args != 5) || !toFloat(w[1], d.x1) || !toFloat(w[2], d.y1) ||
                !toFloat(w[3], d.x2) || !toFloat(w[4], d.y2) ||
                (args == 5 && (!toInt(w[5], d.steps) || d.steps < 1))) {
                fail("drag takes X1 Y1 X2 Y2 [STEPS >= 1]");
                break;
            }
            add(out, lineNo, d);
        } else if (cmd == "key") {
            if (args != 1 || (w[1] != "back" && w[1] != "return" && w[1] != "backspace" && w[1] != "space")) {
                fail("key takes 'back', 'return', 'backspace' or 'space'");
                break;
            }
            // Only "back" becomes a Key; the other three become typing commands.
            if (w[1] == "back") add(out, lineNo, Key{engine::kKeyBack});
            else if (w[1] == "space") add(out, lineNo, Type{Type::Text, " "});  // `type` drops outer blanks
            else add(out, lineNo, Type{w[1] == "return" ? Type::Return : Type::Backspace, {}});
        } else if (cmd == "await") {
            // The rest of the line; " | " separates texts that will each do.
            const size_t start = raw.find_first_not_of(" \t", raw.find("await") + 5);
            // Both tests are needed: in "await" followed by a carriage return, the search stops at
            // that character, and only the word count shows that no text was given.
            if (args == 0 || start == std::string::npos) { fail("await takes the text to wait for"); break; }
            Await a;
            std::string rest = raw.substr(start);
            // "Won | Lost" has its bar at 3: "Won" is stored, six characters are erased and "Lost"
            // is left for the push after the loop.
            for (size_t bar; (bar = rest.find(" | ")) != std::string::npos; rest.erase(0, bar + 3))
                a.texts.push_back(rest.substr(0, bar));
            a.texts.push_back(rest.substr(0, rest.find_last_not_of(" \t\r") + 1));
            add(out, lineNo, a);
        } else if (cmd == "sleep") {
            float secs = 0;
            if (args != 1 || !toFloat(w[1], secs) || secs < 0 || secs > 600) {
                fail("sleep takes seconds of real time, 0 to 600");
                break;
            }
            add(out, lineNo, Sleep{secs});
        } else if (cmd == "press") {
            const size_t start = raw.find_first_not_of(" \t", raw.find("press") + 5);
            if (args == 0 || start == std::string::npos) { fail("press takes the text shown on what to tap"); break; }
            // Inner blanks stay and trailing ones go: in "press Play " the text runs from 6 to 9,
            // so four characters are taken.
            add(out, lineNo, Press{raw.substr(start, raw.find_last_not_of(" \t\r") + 1 - start)});
        } else if (cmd == "type") {
            // The rest of the line as typed, inner spaces kept.
            const size_t start = raw.find_first_not_of(" \t", raw.find("type") + 4);
            const size_t end = raw.find_last_not_of(" \t\r");
            if (args == 0 || start == std::string::npos) { fail("type takes the text to type"); break; }
            // `end` is valid here, since at least one argument word was found.
            add(out, lineNo, Type{Type::Text, raw.substr(start, end + 1 - start)});
        } else if (cmd == "background" || cmd == "foreground") {
            if (args != 0) { fail(cmd + " takes no arguments"); break; }
            add(out, lineNo, Lifecycle{cmd == "background"});
        } else if (cmd == "screenshot" || cmd == "dump") {
            if (args != 1) { fail(cmd + " takes a file name"); break; }
            // The name is a single word, so it cannot contain blanks.
            add(out, lineNo, Capture{cmd == "screenshot", w[1]});
        } else {
            fail("unknown command '" + cmd + "'");
            break;
        }
    }
    return out;
}

}  // namespace desktop
