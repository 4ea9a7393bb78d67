// Rasterising known answers: edge coverage, blending, the stretch that keeps
// scaled pictures in proportion, and output bytes that keep white white.
#include <gtest/gtest.h>

#include "canvas.h"
#include "generator.h"
#include "manifest.h"

using namespace assetgen;

TEST(Canvas, EdgesAreCoveredByTheFractionInside) {
    Canvas c(20, 4);
    c.fill(roundedRect({0, 0, 10.5f, 4}, 0), kWhite);
    EXPECT_NEAR(c.pixel(9, 1).a, 1.f, 1e-5);
    EXPECT_NEAR(c.pixel(10, 1).a, 0.5f, 1e-5);
    EXPECT_NEAR(c.pixel(11, 1).a, 0.f, 1e-5);
}

TEST(Canvas, BlendsSourceOverInPremultipliedForm) {
    Canvas c(1, 1);
    c.fill(roundedRect({0, 0, 1, 1}, 0), Color{1, 0, 0, 1});
    c.fill(roundedRect({0, 0, 1, 1}, 0), Color{0, 0, 1, 0.25f});
    const Premul p = c.pixel(0, 0);
    EXPECT_NEAR(p.r, 0.75f, 1e-5);
    EXPECT_NEAR(p.b, 0.25f, 1e-5);
    EXPECT_NEAR(p.a, 1.f, 1e-5);
}

TEST(Canvas, ResizingKeepsTheAverage) {
    Canvas c(64, 64);
    c.fill(circle({32, 32}, 20), kWhite);
    auto mean = [](const Canvas& k) {
        double sum = 0;
        for (int y = 0; y < k.height(); ++y)
            for (int x = 0; x < k.width(); ++x) sum += k.pixel(x, y).a;
        return sum / (k.width() * k.height());
    };
    EXPECT_NEAR(mean(c.resized(27, 41)), mean(c), 0.01);
}

TEST(Canvas, OutputKeepsPureWhiteAndDithersOnlyBetweenNeighbours) {
    Canvas c(8, 8);
    c.fill(roundedRect({0, 0, 4, 8}, 0), kWhite);
    c.fill(roundedRect({4, 0, 4, 8}, 0), Color{0.5f, 0.5f, 0.5f, 1});
    const auto bytes = c.toRgba8();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = &bytes[static_cast<size_t>((y * 8 + x) * 4)];
            EXPECT_EQ(p[3], 255);
            if (x < 4) EXPECT_EQ(p[0], 255) << "white must stay 255 for the game's tint";
            else EXPECT_TRUE(p[0] == 127 || p[0] == 128) << int(p[0]);
        }
}

// The game shows goback.png stretched 2.2 x 1.7: a picture drawn with a
// stretch is squeezed by it, so it looks right once the game stretches it.
TEST(Render, StretchSqueezesThePictureByTheGamesScale) {
    const ManifestResult m = parseManifest(R"({"assets": [
        {"name": "round.png", "look": "icon", "width": 100, "height": 100, "glyph": "cross", "shadow": false},
        {"name": "squeezed.png", "look": "icon", "width": 100, "height": 100, "glyph": "cross", "shadow": false,
         "stretch": [2, 1]}]})");
    ASSERT_EQ(m.error, "");
    FontLibrary fonts;
    auto inkSize = [&](const AssetEntry& e) {
        const Canvas c = renderPicture(e, fonts);
        EXPECT_EQ(c.width(), 100);
        int x0 = 100, x1 = -1, y0 = 100, y1 = -1;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                if (c.pixel(x, y).a > 0.5f) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        return std::pair{x1 - x0 + 1, y1 - y0 + 1};
    };
    const auto [rw, rh] = inkSize(m.manifest.assets[0]);
    const auto [sw, sh] = inkSize(m.manifest.assets[1]);
    EXPECT_NEAR(rw, rh, 2);
    // Half as wide in the file, so the game's 2x stretch makes it round.
    EXPECT_NEAR(sw * 2, rw, 3);
    EXPECT_NEAR(sh, rh, 2);
}
