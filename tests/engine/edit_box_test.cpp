// The edit box: focus by tap, typed text limited in characters, masking,
// capitals, the editing keys, and who hears what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edit_box.h"
#include "engine/scene.h"
#include "engine_fixture.h"

namespace {

// One recorder serves each box of a test and does not note the sender, so the single list shows
// the order of events across boxes.
struct Recorder : engine::EditBoxDelegate {
    std::vector<std::string> events;
    void editBoxEditingDidBegin(engine::EditBox*) override { events.push_back("begin"); }
    void editBoxEditingDidEnd(engine::EditBox*) override { events.push_back("end"); }
    void editBoxTextChanged(engine::EditBox*, const std::string& t) override { events.push_back("text:" + t); }
    void editBoxReturn(engine::EditBox*) override { events.push_back("return"); }
};

class EditBoxTest : public EngineFixture {
protected:
    // A maxLength of 0 means no limit. The scene keeps the box alive after the local reference
    // ends, so the returned pointer is good only until the box is removed.
    engine::EditBox* makeBox(engine::Vec2 at, int maxLength = 0) {
        auto box = engine::EditBox::create({300, 60}, "missing-background.png");
        box->setPosition(at);
        box->setMaxLength(maxLength);
        box->setDelegate(&m_recorder);
        auto* raw = box.get();
        m_scene->addChild(box);
        return raw;
    }
    // The event is only queued here; the one step after it delivers it, so a check may follow
    // directly.
    void type(const std::string& text, engine::TextEvent::Kind kind = engine::TextEvent::Insert) {
        director().queueInput(engine::TextEvent{.kind = kind, .text = text});
        stepFrames(1);
    }
    void SetUp() override {
        EngineFixture::SetUp();
        m_scene = runScene();
    }
    void TearDown() override {
        // The boxes point to m_recorder, which dies with the fixture, so they leave the scene
        // while it still exists.
        m_scene->removeAllChildren();
        stepFrames(1);
        EngineFixture::TearDown();
    }
    engine::Scene* m_scene = nullptr;
    Recorder m_recorder;
};

TEST_F(EditBoxTest, TapFocusesAndTypingGoesToTheFocusedBoxOnly) {
    // The boxes are 60 high and 400 apart, so a tap at either centre cannot hit both.
    auto* a = makeBox({400, 800});
    auto* b = makeBox({400, 400});
    type("lost");
    EXPECT_EQ(a->text(), "") << "no box has the focus yet";
    tap({400, 800});
    type("hi");
    tap({400, 400});
    type("yo");
    EXPECT_EQ(a->text(), "hi");
    EXPECT_EQ(b->text(), "yo");
    type("", engine::TextEvent::Backspace);
    type("", engine::TextEvent::Return);
    EXPECT_EQ(b->text(), "y");
    EXPECT_FALSE(b->isEditing());
    // "lost" leaves no trace. The first box ends before the second begins, a backspace reports the
    // shortened text, and Return is heard before the end of editing it causes.
    EXPECT_EQ(m_recorder.events, (std::vector<std::string>{"begin", "text:hi", "end", "begin", "text:yo", "text:y",
                                                           "return", "end"}));
    tap({400, 800});
    tap({50, 50});
    EXPECT_EQ(engine::EditBox::focused(), nullptr) << "a tap elsewhere ends the editing";
}

TEST_F(EditBoxTest, LimitsCountCharactersNotBytes) {
    struct Case {
        int max;
        std::string typed, kept;
    };
    // "Zoë!" is five bytes in UTF-8 and keeps four of them as three characters. In the last case
    // the five typed characters fit the limit, so the tab and the newline are missing because they
    // are filtered, not cut.
    const Case cases[] = {
        {3, "abcdef", "abc"},
        {3, "Zoë!", "Zoë"},
        {2, "東京都", "東京"},
        {0, "no limit at all", "no limit at all"},
        {5, "a\tb\nc", "abc"},
    };
    for (const Case& c : cases) {
        auto* box = makeBox({400, 640}, c.max);
        tap({400, 640});
        type(c.typed);
        EXPECT_EQ(box->text(), c.kept) << c.typed;
        // The next case puts its box in the same spot, so this one has to be gone before that tap.
        box->removeFromParent();
        stepFrames(1);
    }
    auto* box = makeBox({400, 640}, 4);
    box->setText("abcdefg");
    EXPECT_EQ(box->text(), "abcd") << "set by code, cut the same way";
    tap({400, 640});
    // The box is full at four characters and refuses this one. Had it been taken in, the backspace
    // would remove it and leave "abcd" instead of "abc".
    type("東", engine::TextEvent::Insert);
    type("", engine::TextEvent::Backspace);
    EXPECT_EQ(box->text(), "abc") << "backspace takes one whole character";
}

TEST_F(EditBoxTest, MaskAndCapitals) {
    auto* box = makeBox({400, 640});
    box->setInputFlag(engine::EditBox::InputFlag::InitialCapsSentence);
    tap({400, 640});
    type("hello there. new one! ok ann@example.com");
    EXPECT_EQ(box->text(), "hello there. new one! ok ann@example.com") << "capitals are a keyboard hint only";
    // The masking flag and the capitals flag are kept apart: setting one leaves the other as it
    // was. The typed text has 40 characters, hence 40 stars.
    box->setInputFlag(engine::EditBox::InputFlag::Password);
    EXPECT_EQ(box->info().text, std::string(40, '*')) << "the dump never shows a masked text";
    EXPECT_EQ(box->capsFlag(), engine::EditBox::InputFlag::InitialCapsSentence);
}

TEST_F(EditBoxTest, HiddenBoxTakesNoText) {
    auto* box = makeBox({400, 640});
    tap({400, 640});
    // Hidden while it has the focus: the text queued afterwards must not arrive, and the box must
    // no longer be editing once that step is over.
    box->setVisible(false);
    type("x");
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(box->isEditing());
}

}  // namespace
