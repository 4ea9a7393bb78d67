// LoginDialog: the four account dialogs (login, sign-up, password recovery,
// profile edit) drawn over the leaderboard screen, their checks before a
// request, how they open, stack and close, the five account requests with
// encrypted credentials, and the handler of their answers.
//
// Dialogs stack on one owner (the screen that opened the login dialog); the
// ones opened from the login dialog lie above it. A dialog swallows touches
// over its area, so nothing below it can be pressed while it is open.
#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/notification_center.h"
#include "ui/graphics_base.h"

class LoginDialog : public GraphicsBase, public engine::EditBoxDelegate {
public:
    LoginDialog();
    ~LoginDialog() override;

    bool init() override;
    void editBoxEditingDidBegin(engine::EditBox* box) override;
    void editBoxEditingDidEnd(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

    // Builders; each returns the dialog.
    LoginDialog* getLoginLayer(bool handlesReplies);
    LoginDialog* getSignupLayer();
    LoginDialog* getForgotPasswordLayer();
    LoginDialog* getEditProfileLayer(const std::string& pid);

    engine::EditBox* addEditControl(float x, float y, const std::string& placeholder, float size, int maxLength);
    engine::MenuItemImage* addLabelButton(float x, float y, ButtonCallback callback, const std::string& caption,
                                          int n, std::vector<engine::WeakRef<engine::Node>>* array = nullptr);

    void loginCallback(engine::Node* sender);
    void closeCallback(engine::Node* sender = nullptr);
    void signupCallback(engine::Node* sender);
    void forgotPwdCallback(engine::Node* sender);
    void editprofileCallback(engine::Node* sender);
    void enableDisable(const std::string& payload);
    void updaeLoginError(const std::string& payload);
    void requestResponse(const std::string& envelope);

    // The five account requests.
    static void isValid(const std::string& user, const std::string& password);
    static void recoverPwd(const std::string& email);
    static void createAccount(const std::string& name, const std::string& user, const std::string& email,
                              const std::string& password, int type);
    static void getProfile(const std::string& pid);
    static void updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                              const std::string& password, const std::string& city, const std::string& country);

    // Opens `dialog` (already built) centred over `owner`, above its children.
    static void openOn(GraphicsBase* owner, LoginDialog* dialog);

    std::vector<engine::WeakRef<engine::Node>> controls;
    engine::WeakRef<engine::EditBox> userBox, passwordBox, emailBox, nameBox, cityBox, countryBox;
    uint32_t mode = 0;
    bool awaitingReply = false;
    std::string profileId;
    bool handlesReplies = false;
    engine::WeakRef<engine::Label> messageLabel;
    std::vector<engine::WeakRef<engine::Label>> captions;  // of the buttons, for fitting

    static const char* const pref;  // "leaderboard/"
    // The two key strings of credential encryption, from the settings.
    static std::string modulus;
    static std::string delement;

    static constexpr engine::Color4 kRed{255, 122, 134, 255};
    static constexpr engine::Color4 kGreen{112, 232, 156, 255};

private:
    void subscribeReplies();
    void unsubscribeReplies();
    void buildSmallFrame();
    void openOver(LoginDialog* (LoginDialog::*builder)());
    engine::Label* addText(float x, float y, const std::string& text, float size, engine::Size box,
                           engine::Color4 color);
    void setMessage(const std::string& text, engine::Color4 color);
    void setMessage(const std::string& text);
    void swallowTouches();
    void onLoginAnswer(const rapidjson::Value& answer, bool success);
    GraphicsBase* owner() const { return parentScreen.get(); }
    void quietOwner(bool quiet);
    engine::ListenerId m_touchBlocker = 0;
    bool m_quietedOwner = false;
    // Credential checks this dialog sent and has not heard: a "login" answer
    // is another dialog's when there is none (the profile dialog that the
    // first answer of a double tap opened hears the second).
    int m_checksOut = 0;
    // A sign-up, password reset or profile change is out: a second tap sends
    // nothing (its answer, "exists" or "too many", would cover the first's).
    bool m_requestOut = false;
};
