// Input scripts for the headless runner: one command a line, coordinates in
// design units from the top-left of the screen. Parsed whole before anything
// runs, so a bad line fails before the game starts.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace desktop {

struct Wait { int frames = 0; };
struct Pointer {
    enum Kind { Down, Move, Up, Cancel, Tap } kind = Down;
    float x = 0, y = 0;
};
struct Drag { float x1 = 0, y1 = 0, x2 = 0, y2 = 0; int steps = 10; };
struct Key { int code = 0; };
struct Lifecycle { bool background = true; };
struct Capture { bool screenshot = true; std::string file; };  // false: scene dump
// Typing into the focused edit box: text, or the return or backspace key.
struct Type {
    enum Kind { Text, Return, Backspace } kind = Text;
    std::string text;
};

// Steps until a node of the running scene shows one of the texts (a label
// holding it), for at most `seconds` of real time: answers from a real
// service take real time, which the virtual clock does not wait for.
struct Await {
    std::vector<std::string> texts;
    double seconds = 15.0;
};

// Taps the middle of the topmost visible node showing exactly `text` (a
// button's caption, an edit box's placeholder or text).
struct Press {
    std::string text;
};

// Lets real time pass while stepping (a background exchange finishing).
struct Sleep {
    double seconds = 0;
};

using Command = std::variant<Wait, Pointer, Drag, Key, Lifecycle, Capture, Type, Await, Press, Sleep>;

struct ScriptLine {
    int line = 0;
    Command command;
};

struct ParsedScript {
    std::vector<ScriptLine> commands;
    std::string error;  // "script.txt:3: ..." on the first bad line
};

// `frameInterval` turns "wait 1.5s" into frames.
ParsedScript parseScript(const std::string& text, const std::string& name, double frameInterval);

}  // namespace desktop
