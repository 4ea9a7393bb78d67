// Named, synchronous notifications. Observers run in order of subscription;
// adding the same observer under the same name twice has no effect; an
// observer may remove itself or others while a post is being delivered (a
// removed observer that has not run yet is skipped).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class NotificationCenter {
public:
    // The payload is a text, or none ("challengestart").
    using Payload = std::optional<std::string>;
    using Handler = std::function<void(const Payload&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // `observer` identifies the subscriber (usually the screen's `this`).
    void addObserver(const void* observer, const std::string& name, Handler handler);
    void removeObserver(const void* observer, const std::string& name);
    void removeAllObservers(const void* observer);
    bool isObserving(const void* observer, const std::string& name) const;

    void post(const std::string& name, Payload payload = std::nullopt);

    size_t observerCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
