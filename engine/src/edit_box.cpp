// EditBox: focus by tap, typing through TextEvents, masking, the length limit
// in characters and the capitals flags. The text is drawn by one label that
// shows its tail when it is wider than the box, with a caret while editing.
#include "engine/edit_box.h"


#include "engine/director.h"
#include "engine/label.h"

namespace engine {
namespace {

constexpr float kPadding = 14.f;
constexpr const char* kMaskGlyph = "*";
constexpr const char* kCaret = "|";

// One slot shared by all boxes, so at most one has the focus. The reference is weak, so focus
// alone doesn't keep a box alive.
WeakRef<EditBox>& focusedBox() {
    static WeakRef<EditBox> box;
    return box;
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é" (C3 A9), A9 & C0 is
// 80, a continuation, while C3 & C0 is C0, a start.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t characterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += isContinuation(c) ? 0 : 1;
    return n;
}

// The first `count` characters of `s`.
std::string firstCharacters(const std::string& s, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(s[i]))) continue;
        // Cuts at the first byte of the next character, so no character is split: "aéb" with count
        // 2 stops at byte 3 and gives "aé".
        if (seen == count) return s.substr(0, i);
        ++seen;
    }
    return s;
}

// One UTF-8 character from `s` at `i`, advancing `i`.
std::string nextCharacter(const std::string& s, size_t& i) {
    // The first byte is taken whatever it is, so loops built on this move forward even on
    // malformed text. `i` must be below the size.
    const size_t start = i++;
    while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(start, i - start);
}

}  // namespace

RefPtr<EditBox> EditBox::create(Size size, const std::string& background, Insets insets) {
    RefPtr<EditBox> box(new EditBox());
    if (!box->init()) return nullptr;
    box->m_background = NineSlice::create(background, insets);
    box->m_background->setAnchorPoint({0.f, 0.f});
    box->addChild(box->m_background, -1);
    box->m_label = Label::createWithTTF("", box->m_font, float(box->m_fontSize), {}, HAlign::Left,
                                        VAlign::Center);
    box->m_label->setAnchorPoint({0.f, 0.5f});
    box->addChild(box->m_label);
    box->setAnchorPoint({0.5f, 0.5f});
    // Comes last because it sizes the background and places the label, which must exist by then.
    box->setContentSize(size);
    return box;
}

EditBox::~EditBox() {
    // onExit zeroes m_listener, so this acts only if a listener is still registered. The director
    // may already be gone at shutdown.
    if (m_listener != 0 && Director::exists()) Director::get().eventDispatcher().removeListener(m_listener);
}

void EditBox::setContentSize(Size s) {
    Node::setContentSize(s);
    if (m_background) m_background->setContentSize(s);
    if (m_label) m_label->setPosition(kPadding, s.height * 0.5f);
    if (m_label) refresh();
}

void EditBox::setFont(const std::string& font, int size) {
    m_font = font;
    m_fontSize = size;
    auto label = Label::createWithTTF("", m_font, float(m_fontSize), {}, HAlign::Left, VAlign::Center);
    label->setAnchorPoint({0.f, 0.5f});
    label->setPosition(kPadding, contentSize().height * 0.5f);
    // The old label must leave the tree before m_label is overwritten. The new one starts empty;
    // refresh gives it text and colour.
    if (m_label) removeChild(m_label.get());
    m_label = label;
    addChild(m_label);
    refresh();
}

void EditBox::setFontColor(Color4 c) {
    m_fontColor = c;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    m_placeholder = text;
    refresh();
}

void EditBox::setPlaceholderFontColor(Color4 c) {
    m_placeholderColor = c;
    refresh();
}

void EditBox::setInputFlag(InputFlag flag) {
    if (flag == InputFlag::Password) m_masked = true;
    else m_caps = flag;
    refresh();
}

// A limit of zero or less means no limit. Unlike typing, this doesn't tell the delegate.
void EditBox::setText(const std::string& text) {
    m_text = m_maxLength > 0 ? firstCharacters(text, size_t(m_maxLength)) : text;
    refresh();
}

bool EditBox::isEditing() const { return focusedBox().get() == this; }

void EditBox::beginEditing() {
    if (isEditing()) return;
    // The other box must end first: endEditing does nothing once the slot holds a different box.
    // Its delegate thus hears the end before ours hears the beginning.
    if (EditBox* other = focused()) other->endEditing();
    focusedBox() = this;
    refresh();
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void EditBox::endEditing() {
    if (!isEditing()) return;
    // Cleared before refresh, which would otherwise still draw the caret, and before the delegate,
    // whose own call to endEditing then returns at once.
    focusedBox().reset();
    refresh();
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

EditBox* EditBox::focused() { return focusedBox().get(); }

bool EditBox::canType() const {
    if (!isRunning()) return false;
    for (const Node* n = this; n != nullptr; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

// Returns true when a focused box took the event. A box that was hidden or left the running scene
// loses its focus here instead.
bool EditBox::dispatchText(const TextEvent& event) {
    RefPtr<EditBox> box(focused());  // a delegate may remove the box while it hears of the text
    if (!box) return false;
    if (!box->canType()) {
        box->endEditing();
        return false;
    }
    switch (event.kind) {
        case TextEvent::Insert: box->insert(event.text); break;
        case TextEvent::Backspace: box->eraseLast(); break;
        case TextEvent::Return:
            if (box->m_delegate) box->m_delegate->editBoxReturn(box.get());
            // Does nothing if the delegate has already ended editing or moved the focus to another
            // box.
            box->endEditing();
            break;
    }
    return true;
}

void EditBox::insert(const std::string& typed) {
    bool changed = false;
    for (size_t i = 0; i < typed.size();) {
        const std::string ch = nextCharacter(typed, i);
        // The cast matters where char is signed: bytes of 0x80 and up would be negative and every
        // non-ASCII character would be dropped.
        if (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F) continue;  // one line, no controls
        // Checked for each character, so a long paste is cut, not refused: with a limit of 5 and 4
        // characters present, "xyz" adds only "x".
        if (m_maxLength > 0 && characterCount(m_text) >= size_t(m_maxLength)) break;
        m_text += ch;
        changed = true;
    }
    if (!changed) return;
    refresh();
    if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
}

void EditBox::eraseLast() {
    if (m_text.empty()) return;
    // Steps back to the first byte of the last character: for "aé" `end` goes from 2 to 1, leaving
    // "a".
    size_t end = m_text.size() - 1;
    while (end > 0 && isContinuation(static_cast<unsigned char>(m_text[end]))) --end;
    m_text.erase(end);
    refresh();
    if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
}

// Rebuilds the label from text, focus, mask and colours, so whatever changes one of these must
// call it.
void EditBox::refresh() {
    if (!m_label) return;
    const bool editing = isEditing();
    std::string shown;
    if (m_text.empty() && !editing) {
        shown = m_placeholder;
        m_label->setTextColor(m_placeholderColor);
    } else {
        if (m_masked)
            for (size_t i = characterCount(m_text); i > 0; --i) shown += kMaskGlyph;
        else
            shown = m_text;
        m_label->setTextColor(m_fontColor);
    }
    const std::string caret = editing ? kCaret : "";
    // Too wide: show the tail, where the typing happens.
    const float room = contentSize().width - 2 * kPadding;
    m_label->setString(shown + caret);
    size_t i = 0;
    // Drops one character from the front per pass until text and caret fit. A box 200 wide leaves
    // 172; one of 28 or less has no room and keeps its text whole.
    while (room > 0.f && m_label->contentSize().width > room && i < shown.size()) {
        nextCharacter(shown, i);
        m_label->setString(shown.substr(i) + caret);
    }
}

void EditBox::onEnter() {
    Node::onEnter();
    if (m_listener != 0) return;
    TouchListener l;
    l.swallow = true;
    l.began = [this](Touch& t) {
        const Vec2 local = convertToNodeSpace(t.location);
        const Size s = contentSize();
        const bool inside = local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height;
        // A touch outside ends editing but isn't claimed, so other listeners can still get it.
        if (!inside && isEditing()) endEditing();
        return inside;
    };
    l.ended = [this](Touch& t) {
        const Vec2 local = convertToNodeSpace(t.location);
        const Size s = contentSize();
        // Focus comes on release, and only if the finger is still inside.
        if (local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height) beginEditing();
    };
    m_listener = Director::get().eventDispatcher().addTouchListener(this, std::move(l));
}

void EditBox::onExit() {
    endEditing();
    if (m_listener != 0) Director::get().eventDispatcher().removeListener(m_listener);
    // Zero lets onEnter register again when the box returns to a scene.
    m_listener = 0;
    Node::onExit();
}

NodeInfo EditBox::info() const {
    // A masked box never shows its text, not even in a dump.
    std::string shown = m_masked ? std::string(characterCount(m_text), '*') : m_text;
    return NodeInfo{.kind = "EditBox", .texture = m_background ? m_background->texture()->file() : "",
                    .text = shown};
}

}  // namespace engine
