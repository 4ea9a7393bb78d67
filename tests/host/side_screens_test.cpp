// The side screens against the real desktop host: the consent section by the
// host's status, a catalogue icon and a promotion tile reaching the host with
// their numbers, and the first scene by the promotion setting and consent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/splash_scene.h"
#include "data/game_data.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/table_view.h"
#include "host/java_invoke.h"
#include "host_test_support.h"
#include "screens/cross_ads.h"
#include "screens/games_layer.h"
#include "screens/settings.h"

namespace {

// Walks the tree depth first, a parent's text before its children's. The node must not be null.
void collectTexts(engine::Node* n, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<engine::BMLabel*>(n)) out.push_back(l->string());
    for (const auto& c : n->children()) collectTexts(c.get(), out);
}

// Returns the first button, parents before children, whose normal image is exactly this file, or
// nullptr if there is none. Tests also use the null result to check that a button is absent.
engine::MenuItemImage* findButton(engine::Node* n, const std::string& file) {
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(n); item && item->normalFile() == file) return item;
    for (const auto& c : n->children())
        if (auto* found = findButton(c.get(), file)) return found;
    return nullptr;
}

class SideScreens : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        m_director->setDesignResolution(800, 1280);
        m_director->files().setSearchPaths({"ads1", "gfx", "fonts"});
    }
    // These two are static and outlive the fixture. Tests here set them, so they are put back to
    // keep one test's values out of the next.
    void TearDown() override {
        GamesLayer::bExitAd = false;
        CrossAds::loadingScene = nullptr;
        HostFixture::TearDown();
    }
    // The screen is taken to be the first child of the running scene. The result is null with no
    // scene, with an empty one, or when the screen is of another type, so comparing with nullptr
    // tells which screen is up.
    template <class T>
    T* running() {
        auto* scene = m_director->runningScene();
        if (!scene || scene->childCount() == 0) return nullptr;
        return dynamic_cast<T*>(scene->children().front().get());
    }
    // The first scene has to be started with runWithScene(); later ones replace the one on top. A
    // frame is stepped before the caller looks at the screen.
    void show(engine::RefPtr<engine::Scene> scene) {
        if (m_director->sceneCount() == 0)
            m_director->runWithScene(std::move(scene));
        else
            m_director->replaceScene(std::move(scene));
        stepFrames(1);
    }
    // Each phase gets its own frame, so a press is handled before its release is queued.
    void touch(engine::TouchPhase phase, engine::Vec2 at) {
        m_director->queueInput(engine::TouchEvent{.phase = phase, .id = 0, .location = at});
        stepFrames(1);
    }
    // A null item fails the test, but ASSERT_NE returns only from this helper: the caller goes on
    // with its next line.
    void tapButton(engine::MenuItemImage* item) {
        ASSERT_NE(item, nullptr);
        // The centre is worked out once, before the press, so the release lands on the same point
        // even if the press changes the item.
        const engine::Vec2 at = item->convertToWorldSpace({item->contentSize().width / 2, item->contentSize().height / 2});
        touch(engine::TouchPhase::Began, at);
        touch(engine::TouchPhase::Ended, at);
    }
    void clearCalls() { callStaticVoid("com/qn/nw/FSAds", "clearRecordedCalls"); }
};

TEST_F(SideScreens, ConsentSectionFollowsTheHostsStatus) {
    struct Case {
        const char* status;
        const char* shown;  // null: no section
    };
    // Status "3" hides the whole section, while an empty status still shows it, with "No response"
    // as its text.
    for (const Case& c : {Case{"1", "Personalized ads"}, Case{"2", "NON Personalized ads"}, Case{"3", nullptr},
                          Case{"", "No response"}}) {
        // The host is started anew for each case, so that it reads the consent line of that case.
        m_host.reset();
        ASSERT_TRUE(startHost(hosttest::Jars::Host, std::string("consent = ") + c.status + "\n"));
        // Checks first that the host reports the status, so a failure further down points to the
        // screen and not to the settings.
        ASSERT_EQ(javaInvoke::QueryConsent(), c.status);
        show(settings::scene());
        auto* screen = running<settings>();
        ASSERT_NE(screen, nullptr);
        std::vector<std::string> texts;
        collectTexts(screen, texts);
        const bool titled = std::find(texts.begin(), texts.end(), "Advertisement Personalization:") != texts.end();
        EXPECT_EQ(titled, c.shown != nullptr) << '"' << c.status << '"';
        if (c.shown) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end()) << c.shown;
        }
        auto* consent = findButton(screen, "consent.png");
        EXPECT_EQ(consent != nullptr, c.shown != nullptr);
        if (consent) {
            // Drops the calls recorded while the host started and the screen was built, so the
            // comparison below sees the tap's call alone.
            clearCalls();
            tapButton(consent);
            EXPECT_EQ(recordedCalls(), "ShowConsent()");
        }
    }
}

TEST_F(SideScreens, AnIconTappedAfterScrollingOpensItsOwnStorePage) {
    ASSERT_TRUE(startHost());
    GamesLayer::bExitAd = true;
    show(GamesLayer::scene());
    auto* screen = running<GamesLayer>();
    ASSERT_NE(screen, nullptr);
    auto* table = screen->tableView.get();
    ASSERT_NE(table, nullptr);
    // The table is scrolled before the tap, so a wrong pairing of cells and games after scrolling
    // would show up as another package id.
    table->setScrollOffset(600);
    // With three icons in a cell, cell 4 starts at game 12, and its right column (2) is game 14,
    // counting from 0.
    const size_t k = 3 * 4 + 2;  // cell 4, right column
    clearCalls();
    // The search covers this one cell, so the same icon file in another row cannot be picked by
    // mistake.
    tapButton(findButton(table->cellAtIndex(4), screen->games[k]->icon));
    EXPECT_EQ(recordedCalls(), "showAppDownload(\"" + screen->games[k]->packageId + "\", 1)");
    EXPECT_EQ(running<GamesLayer>(), screen);
}

TEST_F(SideScreens, APromotionTileSendsItsSlotAndTheMarket) {
    ASSERT_TRUE(startHost());
    CrossAds::loadingScene = [] { return SplashScene::scene(); };
    const std::string promotion = m_director->files().resourceRoot() + "/promotion";
    // The whole list is given again, with the promotion folder in front of the usual ones.
    m_director->files().setSearchPaths({promotion, "ads1", "gfx", "fonts"});
    show(CrossAds::scene());
    stepFrames(70);
    // By now 71 frames have run, one in show() and 70 here. The check makes sure the promotion
    // screen is still up and has not given way to the loading scene set above.
    auto* screen = running<CrossAds>();
    ASSERT_NE(screen, nullptr);
    clearCalls();
    tapButton(findButton(screen, "crossad3.png"));
    // The slot sent, 3, is the number in the tile's file name. The exact comparison also rules out
    // a second call.
    EXPECT_EQ(recordedCalls(), "showCrossAd(3, 1)");
    EXPECT_EQ(running<CrossAds>(), screen) << "a tile never leaves the screen";
}

TEST_F(SideScreens, FirstSceneByThePromotionSettingAndConsent) {
    ASSERT_TRUE(startHost());
    const std::string promotion = m_director->files().resourceRoot() + "/promotion";
    // A system property belongs to the JVM, not to a host session, so it is set once here, after
    // the host has started, and still holds after each restart in the loop.
    callStaticString("java/lang/System", "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                     {hosttest::objectArg(javaString("gridora.promotion.dir")), hosttest::objectArg(javaString(promotion))});
    struct Case {
        const char* settings;
        bool crossPromotion;
    };
    // The promotion comes first only with cross_promotion = 1 and a consent other than 0; an empty
    // consent is enough. Without the cross_promotion line the splash screen comes first, even with
    // consent = 1.
    for (const Case& c : {Case{"cross_promotion = 1\nconsent = 1\n", true}, Case{"cross_promotion = 1\nconsent =\n", true},
                          Case{"cross_promotion = 1\nconsent = 0\n", false}, Case{"cross_promotion = 0\n", false},
                          Case{"consent = 1\n", false}}) {
        m_host.reset();
        ASSERT_TRUE(startHost(hosttest::Jars::Host, c.settings));
        gridora_app_init();
        ASSERT_TRUE(engine::Application::instance()->applicationDidFinishLaunching());
        // The two checks together require exactly the expected screen, so a launch that shows
        // neither fails as well.
        EXPECT_EQ(running<CrossAds>() != nullptr, c.crossPromotion) << c.settings;
        EXPECT_EQ(running<SplashScene>() != nullptr, !c.crossPromotion) << c.settings;
        gridora_app_shutdown();
        // Takes this round's scene away, so the next round cannot mistake it for the one its own
        // launch shows.
        m_director->popScene();
        stepFrames(1);
    }
}

}  // namespace
