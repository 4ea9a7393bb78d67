// Timers of nodes: once after a delay, at an interval, every frame. Time is
// the frame clock handed to update(); under the headless runner that is exactly
// the frame interval, so "1.0 s later" means a fixed number of frames.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Node;

class Scheduler {
public:
    using Callback = std::function<void(float)>;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Re-scheduling an existing key of the target replaces its interval,
    // repeat and delay and keeps its callback slot.
    void schedule(Node* target, const std::string& key, Callback fn, float interval,
                  unsigned repeat, float delay, bool paused);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // Runs due callbacks in order of scheduling. Safe against callbacks that
    // unschedule themselves or others, or schedule new ones (those start next frame).
    void update(float dt);

    size_t timerCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
