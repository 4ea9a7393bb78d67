// The runner's script and option parsing: what each command becomes, and
// that a bad line is reported with its number before anything runs.
#include <gtest/gtest.h>

#include "options.h"
#include "script.h"

namespace {

// The float 1/60 widened to double is slightly more than 1.0/60.0. At this interval 1.5 s comes to
// about 89.999995 frames, so the 90 expected below holds only if the parser rounds rather than
// truncates.
constexpr double kInterval = static_cast<double>(1.0f / 60.0f);

// One script covers every kind of line. The comment line and the blank line give no command, which
// leaves ten, and a command's index in the list is therefore not its line number.
TEST(Script, CommandsAndComments) {
    auto s = desktop::parseScript(
        "# a game\n"
        "wait 30\n"
        "wait 1.5s   # ninety frames\n"
        "\n"
        "tap 400 640\n"
        "drag 10 20 30 40 5\n"
        "drag 1 2 3 4\n"
        "key back\n"
        "background\nforeground\n"
        "screenshot out.png\n"
        "dump scene.json\n",
        "s.txt", kInterval);
    ASSERT_EQ(s.error, "");
    // Fatal on purpose, because the checks below index up to commands[9].
    ASSERT_EQ(s.commands.size(), 10u);
    EXPECT_EQ(std::get<desktop::Wait>(s.commands[0].command).frames, 30);
    EXPECT_EQ(std::get<desktop::Wait>(s.commands[1].command).frames, 90);
    EXPECT_EQ(s.commands[1].line, 3);
    auto tap = std::get<desktop::Pointer>(s.commands[2].command);
    EXPECT_EQ(tap.kind, desktop::Pointer::Tap);
    EXPECT_EQ(tap.x, 400.f);
    EXPECT_EQ(std::get<desktop::Drag>(s.commands[3].command).steps, 5);
    // The drag without a fifth number falls back to 10 steps.
    EXPECT_EQ(std::get<desktop::Drag>(s.commands[4].command).steps, 10);
    EXPECT_EQ(std::get<desktop::Key>(s.commands[5].command).code, 6);
    // A dump parses to the same Capture type as a screenshot, and only this flag tells them apart.
    EXPECT_FALSE(std::get<desktop::Capture>(s.commands[9].command).screenshot);
}

// The return and backspace keys become Type commands here, while "key back" above becomes a Key.
// An await line is split at each "|" and its parts trimmed, so one command can wait for
// alternatives.
TEST(Script, TypingAndWaitingForText) {
    auto s = desktop::parseScript(
        "type  José da Silva  \n"
        "key return\n"
        "key backspace\n"
        "await Score updated | Error!\n"
        "await MY RANK: 1\n",
        "s.txt", kInterval);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.commands.size(), 5u);
    const auto typed = std::get<desktop::Type>(s.commands[0].command);
    EXPECT_EQ(typed.text, "José da Silva") << "inner spaces kept, outer ones dropped";
    EXPECT_EQ(std::get<desktop::Type>(s.commands[1].command).kind, desktop::Type::Return);
    EXPECT_EQ(std::get<desktop::Type>(s.commands[2].command).kind, desktop::Type::Backspace);
    EXPECT_EQ(std::get<desktop::Await>(s.commands[3].command).texts,
              (std::vector<std::string>{"Score updated", "Error!"}));
    // A colon has no meaning in await; the whole text stays one alternative.
    EXPECT_EQ(std::get<desktop::Await>(s.commands[4].command).texts, std::vector<std::string>{"MY RANK: 1"});
    // Blanks alone count as no text, and "enter" is not accepted as another name for return.
    for (const char* bad : {"type\n", "type   \n", "await\n", "key enter\n"})
        EXPECT_NE(desktop::parseScript(bad, "s.txt", kInterval).error, "") << bad;
}

TEST(Script, BadLinesNameTheirNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"wait\n", "s.txt:1: "},
        {"wait -3\n", "s.txt:1: "},
        {"wait 2m\n", "s.txt:1: "},
        {"tap 1\n", "s.txt:1: "},
        {"wait 1\ntap 1 x\n", "s.txt:2: "},
        {"drag 1 2 3 4 0\n", "s.txt:1: "},
        {"key home\n", "s.txt:1: "},
        {"\n\njump 1 2\n", "s.txt:3: unknown command 'jump'"},
        {"screenshot\n", "s.txt:1: "},
        {"tap nan 3\n", "s.txt:1: "},
    };
    for (auto [text, prefix] : cases) {
        auto s = desktop::parseScript(text, "s.txt", kInterval);
        // rfind with position 0 tests only the start, leaving the rest of the wording free. A bad
        // line that was accepted gives an empty error and fails here as well.
        EXPECT_EQ(s.error.rfind(prefix, 0), 0u) << text << " gave '" << s.error << "'";
    }
}

TEST(Options, ParsesAndRejects) {
    const char* good[] = {"gridora", "--headless", "--seed", "7", "--frames", "30", "--data-dir", "/tmp/x",
                          "--no-host", "--autoplay", "2", "--screenshot", "a.png", "--dump-scene", "d.json",
                          "--window-scale", "0.5"};
    // The 17 is the number of entries in the array above, program name included, and must change
    // with it.
    auto r = desktop::parseOptions(17, const_cast<char**>(good));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless && r.options.noHost);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_EQ(r.options.autoplay, 2);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_EQ(r.options.windowScale, 0.5);

    // Covers a missing value, a negative or fractional count, text for a number, an unknown
    // option, an empty folder name, and scales that are zero, too large or not a number.
    const std::vector<std::vector<const char*>> bad = {
        {"gridora", "--frames"}, {"gridora", "--frames", "-1"}, {"gridora", "--seed", "x"},
        {"gridora", "--bogus"}, {"gridora", "--autoplay", "1.5"}, {"gridora", "--data-dir", ""},
        {"gridora", "--window-scale", "0"}, {"gridora", "--window-scale", "5"}, {"gridora", "--window-scale", "nan"}};
    for (auto argv : bad) {
        auto b = desktop::parseOptions(static_cast<int>(argv.size()), const_cast<char**>(argv.data()));
        EXPECT_FALSE(b.error.empty()) << argv.back();
    }
}

// The three screen names are taken as they are; any other name, or --open as the last word, is an
// error.
TEST(Options, OpenTakesOneOfTheOnlineScreens) {
    for (const char* screen : {"leaderboard", "coinstore", "challenges"}) {
        const char* argv[] = {"gridora", "--open", screen};
        EXPECT_EQ(desktop::parseOptions(3, const_cast<char**>(argv)).options.open, screen);
    }
    const char* shop[] = {"gridora", "--open", "shop"};
    EXPECT_NE(desktop::parseOptions(3, const_cast<char**>(shop)).error, "");
    const char* none[] = {"gridora", "--open"};
    EXPECT_NE(desktop::parseOptions(2, const_cast<char**>(none)).error, "");
}

}  // namespace
