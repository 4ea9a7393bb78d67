// Image buttons and the menu that handles their touches. A menu claims a
// touch only when it lands on an enabled, visible item, and then swallows it:
// the screens' own touch handlers never see a tap on a button.
#include "engine/menu.h"

#include "engine/director.h"

namespace engine {

// ---- MenuItemImage ----------------------------------------------------------------

RefPtr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                            const std::string& disabled, Callback callback) {
    RefPtr<MenuItemImage> item(new MenuItemImage());
    if (!item->init()) return nullptr;
    item->m_files[0] = normal;
    item->m_files[1] = selected;
    item->m_files[2] = disabled;
    item->m_callback = std::move(callback);
    // An empty name means "no such picture": that state shows the normal one.
    for (int i = 0; i < 3; ++i) {
        if (item->m_files[i].empty()) continue;
        auto sprite = Sprite::create(item->m_files[i]);
        if (!sprite) continue;
        sprite->setAnchorPoint({0.f, 0.f});
        sprite->setPosition(0.f, 0.f);
        item->m_images[i] = sprite;
        item->addChild(sprite);
    }
    if (item->m_images[0]) item->setContentSize(item->m_images[0]->contentSize());
    item->setAnchorPoint({0.5f, 0.5f});
    item->showState();
    return item;
}

void MenuItemImage::setImage(int state, const std::string& file) {
    if (m_files[state] == file && m_images[state]) return;
    if (m_images[state]) removeChild(m_images[state].get());
    m_files[state] = file;
    m_images[state] = file.empty() ? nullptr : Sprite::create(file);
    if (m_images[state]) {
        m_images[state]->setAnchorPoint({0.f, 0.f});
        addChild(m_images[state]);
    }
    if (state == 0 && m_images[0]) setContentSize(m_images[0]->contentSize());
    showState();
}

void MenuItemImage::setEnabled(bool enabled) {
    m_enabled = enabled;
    showState();
}

void MenuItemImage::setSelected(bool selected) {
    m_selected = selected;
    showState();
}

void MenuItemImage::activate() {
    if (!m_enabled || !m_callback) return;
    // The callback may replace the scene or drop this item: both stay valid
    // until it returns.
    RefPtr<MenuItemImage> self = retain(this);
    Callback cb = m_callback;
    cb(this);
}

namespace {
int stateIndex(bool enabled, bool selected) { return !enabled ? 2 : selected ? 1 : 0; }
}  // namespace

const std::string& MenuItemImage::shownFile() const {
    const int i = stateIndex(m_enabled, m_selected);
    return m_images[i] ? m_files[i] : m_files[0];
}

void MenuItemImage::showState() {
    int shown = stateIndex(m_enabled, m_selected);
    if (!m_images[shown]) shown = 0;
    for (int i = 0; i < 3; ++i)
        if (m_images[i]) m_images[i]->setVisible(i == shown);
}

NodeInfo MenuItemImage::info() const {
    return NodeInfo{.kind = "Button", .texture = shownFile(), .enabled = m_enabled};
}

// ---- Menu -------------------------------------------------------------------------------

RefPtr<Menu> Menu::create(std::vector<RefPtr<MenuItemImage>> items) {
    RefPtr<Menu> menu(new Menu());
    if (!menu->init()) return nullptr;
    for (auto& item : items)
        if (item) menu->addChild(std::move(item));
    return menu;
}

Menu::~Menu() {
    if (m_listener != 0 && Director::exists()) Director::get().eventDispatcher().removeListener(m_listener);
}

bool Menu::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setPosition(0.f, 0.f);
    if (Director::exists()) setContentSize(Director::get().visibleSize());
    return true;
}

MenuItemImage* Menu::itemAt(Vec2 world) const {
    // Topmost first, as they are drawn.
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(it->get());
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        // In the item's own space, so scaled and rotated items hit where they show.
        const Vec2 local = item->convertToNodeSpace(world);
        if (Rect{{0.f, 0.f}, item->contentSize()}.contains(local)) return item;
    }
    return nullptr;
}

void Menu::onEnter() {
    Node::onEnter();
    if (m_listener != 0) return;
    TouchListener l;
    l.swallow = true;
    // `this` is safe: the listener is removed on exit and in the destructor.
    l.began = [this](Touch& t) {
        if (!m_enabled || !isVisible()) return false;
        MenuItemImage* item = itemAt(t.location);
        if (item == nullptr) return false;
        m_tracked = item;
        item->setSelected(true);
        return true;
    };
    l.moved = [this](Touch& t) {
        MenuItemImage* item = itemAt(t.location);
        if (item == m_tracked.get()) return;
        if (m_tracked) m_tracked->setSelected(false);
        m_tracked = item;
        if (item != nullptr) item->setSelected(true);
    };
    l.ended = [this](Touch& t) {
        RefPtr<MenuItemImage> item = m_tracked.lock();
        m_tracked.reset();
        if (!item) return;
        item->setSelected(false);
        if (m_enabled && itemAt(t.location) == item.get()) {
            RefPtr<Menu> self = retain(this);
            item->activate();
        }
    };
    l.cancelled = [this](Touch&) {
        if (m_tracked) m_tracked->setSelected(false);
        m_tracked.reset();
    };
    m_listener = Director::get().eventDispatcher().addTouchListener(this, std::move(l));
}

void Menu::onExit() {
    if (m_listener != 0 && Director::exists()) Director::get().eventDispatcher().removeListener(m_listener);
    m_listener = 0;
    if (m_tracked) m_tracked->setSelected(false);
    m_tracked.reset();
    Node::onExit();
}

NodeInfo Menu::info() const { return NodeInfo{.kind = "Menu"}; }

}  // namespace engine
