/*
 * Runs a board inside a test scene with the service replaced at both ends. Outgoing requests are
 * caught by a sink and kept in m_sent, and answers are posted as the "httpresponse" notification
 * the screens listen to. Taps and typing go through the engine's input at the position of a
 * visible node, so hidden controls cannot be used by accident. SetUp must run first, as everything
 * else works on its scene.
 */
#include "online_fixture.h"

#include <functional>

#include "data/game_data.h"
#include "engine/notification_center.h"
#include "engine/scene.h"
#include "host/response_envelope.h"
#include "online/leaderboard_scene.h"
#include "online/request_sink.h"

namespace {

bool visibleChain(const engine::Node* n) {
    for (; n != nullptr; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

void walk(const engine::Node* n, const std::function<void(const engine::Node*)>& fn) {
    fn(n);
    for (const auto& child : n->children()) walk(child.get(), fn);
}

}  // namespace

void OnlineFixture::SetUp() {
    EngineFixture::SetUp();
    gameData::resetForTests();
    LeaderboardScene::forgetDevKeyRequest(nullptr);
    online::setRequestSink([this](const std::string& tag, const std::string& path, const std::string& body) {
        m_sent.push_back({tag, path, body});
    });
    // Static members outlive a test, so each one starts from the same values.
    LeaderboardScene::UIType = 0;
    LeaderboardScene::bRichest = false;
    m_scene = runScene();
}

void OnlineFixture::TearDown() {
    // The sink captures this fixture, so it is removed before the nodes are.
    online::setRequestSink({});
    m_scene->removeAllChildren();
    stepFrames(1);
    gameData::resetForTests();
    EngineFixture::TearDown();
}

LeaderboardScene* OnlineFixture::openBoard(int mode) {
    LeaderboardScene::UIType = mode;
    auto board = engine::makeRef<LeaderboardScene>();
    EXPECT_TRUE(board->init());
    m_scene->addChild(board);
    stepFrames(1);
    return board.get();
}

void OnlineFixture::answer(const std::string& tag, const std::string& data) {
    director().notifications().post("httpresponse", host::makeResponseEnvelope(data, tag));
    stepFrames(1);
}

std::vector<OnlineFixture::Sent> OnlineFixture::sentWith(const std::string& tag) const {
    std::vector<Sent> out;
    for (const auto& s : m_sent)
        if (s.tag == tag) out.push_back(s);
    return out;
}

// The walk visits parents first and children in order, and a later match replaces an earlier one,
// so the topmost of equal captions wins.
engine::Label* OnlineFixture::label(const std::string& text) const {
    engine::Label* found = nullptr;
    walk(m_scene, [&](const engine::Node* n) {
        auto* l = dynamic_cast<const engine::Label*>(n);
        if (l && l->string() == text && visibleChain(l)) found = const_cast<engine::Label*>(l);
    });
    return found;
}

void OnlineFixture::tapText(const std::string& text) {
    engine::Label* l = label(text);
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(l, nullptr) << "no visible label '" << text << "'";
    const auto size = l->contentSize();
    tap(l->convertToWorldSpace({size.width / 2, size.height / 2}));
}

void OnlineFixture::typeInto(engine::EditBox* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    const auto size = box->contentSize();
    // The tap gives the box the focus, which the text event needs.
    tap(box->convertToWorldSpace({size.width / 2, size.height / 2}));
    director().queueInput(engine::TextEvent{.kind = engine::TextEvent::Insert, .text = text});
    stepFrames(1);
}

std::vector<engine::EditBox*> OnlineFixture::visibleBoxes() const {
    std::vector<engine::EditBox*> out;
    walk(m_scene, [&](const engine::Node* n) {
        auto* b = dynamic_cast<const engine::EditBox*>(n);
        if (b && visibleChain(b)) out.push_back(const_cast<engine::EditBox*>(b));
    });
    return out;
}
