// The application object the platform calls at launch and when the program
// goes to the background or comes back. There is at most one at a time.
#pragma once

namespace engine {

struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisampling = 0;
};

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The program is about to end (window closed, the system's quit, the
    // engine's end): called once, before anything is torn down.
    virtual void applicationWillTerminate() {}
    // Drawing-surface attributes to ask the platform for.
    virtual void initContextAttributes();

    static void setContextAttributes(const ContextAttributes& a);
    static const ContextAttributes& contextAttributes();
};

}  // namespace engine
