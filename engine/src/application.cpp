// The application object: at most one, reached by the platform through
// instance(). The context attributes are what the window is asked for.
#include "engine/application.h"

#include <cassert>

namespace engine {

namespace {
Application* g_instance = nullptr;
ContextAttributes g_attributes;
}  // namespace

Application::Application() {
    assert(g_instance == nullptr && "one application at a time");
    g_instance = this;
}

Application::~Application() {
    if (g_instance == this) g_instance = nullptr;
}

Application* Application::instance() { return g_instance; }

void Application::initContextAttributes() {}

void Application::setContextAttributes(const ContextAttributes& a) { g_attributes = a; }

const ContextAttributes& Application::contextAttributes() { return g_attributes; }

}  // namespace engine
