// The scene dump: one JSON object per node, children in draw order.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "engine/director.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine_fixture.h"

namespace {

using DumpScene = EngineFixture;

TEST_F(DumpScene, ShowsTheRunningTreeInDrawOrder) {
    // With no scene running the dump is the JSON value null, which still parses, and not an empty
    // string.
    EXPECT_EQ(director().dumpScene(), "null");

    engine::Scene* scene = runScene();
    auto layer = engine::Layer::create();
    auto node = engine::Node::create();
    node->setContentSize({40, 20});
    node->setPosition(100, 50);
    node->setScale(0.5f);
    node->setOpacity(128);
    // A hidden node is still dumped, with its visible member false, so a reader of the dump can
    // tell hidden from absent.
    node->setVisible(false);
    layer->addChild(node, 3, 7);
    auto item = engine::MenuItemImage::create("play.png", "play_on.png", "", nullptr);
    item->setEnabled(false);  // no disabled picture: shows the normal one
    auto menu = engine::Menu::create({item});
    // Added after the node but with a lower z, so the order of adding and the draw order differ
    // and the dump has to follow the latter.
    layer->addChild(menu, -2);
    scene->addChild(layer);

    rapidjson::Document doc;
    // Parse copies the strings into the document, so the temporary returned by dumpScene may go at
    // the end of this statement.
    doc.Parse(director().dumpScene().c_str());
    // Stops the test here, since looking up members by name needs a parsed object.
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["kind"].GetString(), "Scene");
    EXPECT_EQ(doc["width"].GetDouble(), 800.0);
    EXPECT_EQ(doc["height"].GetDouble(), 1280.0);
    const auto& l = doc["children"][0];
    EXPECT_STREQ(l["kind"].GetString(), "Layer");
    // Also fatal: the lookups below index both children.
    ASSERT_EQ(l["children"].Size(), 2u);
    const auto& m = l["children"][0];  // z -2 comes first
    EXPECT_STREQ(m["kind"].GetString(), "Menu");
    EXPECT_EQ(m["z"].GetInt(), -2);
    const auto& button = m["children"][0];
    // The kind is a name of the dump's own and not the class name, which here is MenuItemImage.
    EXPECT_STREQ(button["kind"].GetString(), "Button");
    EXPECT_STREQ(button["texture"].GetString(), "play.png");
    EXPECT_FALSE(button["enabled"].GetBool());

    const auto& n = l["children"][1];
    EXPECT_STREQ(n["kind"].GetString(), "Node");
    EXPECT_EQ(n["tag"].GetInt(), 7);
    EXPECT_EQ(n["z"].GetInt(), 3);
    EXPECT_EQ(n["x"].GetDouble(), 100.0);
    EXPECT_EQ(n["worldX"].GetDouble(), 100.0);  // the anchor point, in world space
    EXPECT_EQ(n["worldY"].GetDouble(), 50.0);
    // The size is the unscaled content size with the scale given beside it; multiplied in, the
    // width would be 20.
    EXPECT_EQ(n["width"].GetDouble(), 40.0);
    EXPECT_EQ(n["scaleX"].GetDouble(), 0.5);
    EXPECT_EQ(n["opacity"].GetInt(), 128);
    EXPECT_FALSE(n["visible"].GetBool());
    // Members that do not apply are left out instead of written as null or empty, while children
    // is an array even on a leaf.
    EXPECT_FALSE(n.HasMember("texture"));
    EXPECT_FALSE(n.HasMember("text"));
    EXPECT_TRUE(n["children"].IsArray());
}

}  // namespace
