// The application started as the launcher starts it: the delegate made and
// applicationDidFinishLaunching run on a headless engine (fonts, search
// paths, routes, the loading screen). Torn down with a fresh player record.
#pragma once

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "data/game_data.h"
#include "engine/application.h"
#include "engine_fixture.h"

class StartUpFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gridora_app_init();
        ASSERT_TRUE(engine::Application::instance()->applicationDidFinishLaunching());
    }
    void TearDown() override {
        gridora_app_shutdown();
        gameData::resetForTests();
        EngineFixture::TearDown();
    }
};
