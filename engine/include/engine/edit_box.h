// A one-line text field: a nine-slice background, the text or a placeholder
// in a TTF font, an optional mask for passwords and a maximum length in
// characters. A tap focuses it; text then arrives as TextEvents (SDL text
// input in a window, `type TEXT` in a script) and goes to the focused box
// only. One box has the focus at a time; a tap outside it, the return key or
// hiding it ends the editing. The delegate hears each step.
#pragma once

#include <string>

#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace engine {

class EditBox;
class Label;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) { (void)box; }
    virtual void editBoxEditingDidEnd(EditBox* box) { (void)box; }
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) { (void)box, (void)text; }
    virtual void editBoxReturn(EditBox* box) { (void)box; }
};

class EditBox : public Node {
public:
    enum class ReturnType { Default, Done, Send, Search, Go };
    enum class InputFlag { None, Password, InitialCapsWord, InitialCapsSentence, InitialCapsAllCharacters };

    // The node's anchor is its centre; the background fills `size`.
    static RefPtr<EditBox> create(Size size, const std::string& background, Insets insets = {12, 12, 12, 12});
    ~EditBox() override;

    void setFont(const std::string& font, int size);
    void setFontColor(Color4 c);
    void setPlaceHolder(const std::string& text);
    void setPlaceholderFontColor(Color4 c);
    const std::string& placeHolder() const { return m_placeholder; }
    // 0 or less: no limit. Counted in characters (UTF-8 code points).
    void setMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }
    void setReturnType(ReturnType type) { m_returnType = type; }
    ReturnType returnType() const { return m_returnType; }
    // Password masks the text. The caps flags are a hint for an on-screen
    // keyboard only: the box types exactly the keys pressed. A box keeps one
    // flag of each kind: masking and the hint combine.
    void setInputFlag(InputFlag flag);
    bool isMasked() const { return m_masked; }
    InputFlag capsFlag() const { return m_caps; }
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }

    // Set by code: no delegate call; cut to the maximum length.
    void setText(const std::string& text);
    const std::string& text() const { return m_text; }

    bool isEditing() const;
    void beginEditing();
    void endEditing();

    // The box that takes typed text now, or null.
    static EditBox* focused();
    // A text event from the director: goes to the focused box, if it can
    // still be typed into. Returns whether a box took it.
    static bool dispatchText(const TextEvent& event);

    void onEnter() override;
    void onExit() override;
    void setContentSize(Size s) override;
    NodeInfo info() const override;

private:
    EditBox() = default;
    void insert(const std::string& typed);
    void eraseLast();
    void refresh();
    bool canType() const;

    RefPtr<NineSlice> m_background;
    RefPtr<Label> m_label;
    std::string m_text, m_placeholder, m_font = "Arial Bold";
    int m_fontSize = 20;
    Color4 m_fontColor{0, 0, 0, 255}, m_placeholderColor{128, 128, 128, 255};
    int m_maxLength = 0;
    ReturnType m_returnType = ReturnType::Default;
    InputFlag m_caps = InputFlag::None;
    bool m_masked = false;
    EditBoxDelegate* m_delegate = nullptr;
    ListenerId m_listener = 0;
};

}  // namespace engine
