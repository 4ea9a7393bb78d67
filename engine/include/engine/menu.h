// Image buttons. A MenuItemImage shows its normal, selected or disabled
// picture; a Menu holds items and handles their touches itself, swallowing the
// touches it claims: press shows the selected picture, release inside
// activates, a disabled item does nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace engine {

class MenuItemImage : public Node {
public:
    using Callback = std::function<void(Node* sender)>;
    static RefPtr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Callback callback);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCallback(Callback cb) { m_callback = std::move(cb); }
    // Swaps the normal and selected pictures (a tab drawn as chosen).
    void setNormalImage(const std::string& file) { setImage(0, file); }
    void setSelectedImage(const std::string& file) { setImage(1, file); }
    // Runs the callback (if enabled); what a tap does.
    void activate();

    const std::string& normalFile() const { return m_files[0]; }
    const std::string& selectedFile() const { return m_files[1]; }
    const std::string& disabledFile() const { return m_files[2]; }
    // The picture file shown now.
    const std::string& shownFile() const;

    NodeInfo info() const override;

protected:
    MenuItemImage() = default;
    void showState();
    void setImage(int state, const std::string& file);

    std::string m_files[3];
    RefPtr<Sprite> m_images[3];  // children, one visible at a time
    Callback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

class Menu : public Node {
public:
    static RefPtr<Menu> create(std::vector<RefPtr<MenuItemImage>> items);
    ~Menu() override;
    bool init() override;
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void onEnter() override;
    void onExit() override;
    NodeInfo info() const override;

private:
    Menu() = default;
    MenuItemImage* itemAt(Vec2 world) const;

    ListenerId m_listener = 0;
    WeakRef<MenuItemImage> m_tracked;
    bool m_enabled = true;
};

}  // namespace engine
