// The account dialogs' layouts, checks, stacking and closing. Requests and
// the answers to them are in login_dialog_requests.cpp.
#include "online/login_dialog.h"

#include "engine/director.h"
#include "engine/menu.h"
#include "online/leaderboard_scene.h"

using engine::Color4;
using engine::EditBox;
using engine::Node;
using engine::Size;

// Each builder lays out one account form on the same class; the form differs by its mode and by
// which box references it fills. A submit button's tag leads loginCallback to the matching check
// and request, and the answer comes back as an "httpresponse" notification while the dialog is
// subscribed. A caller runs init, then a builder, then openOn, since openOn centres by the size
// the builder sets. Forms opened from the login form are added to the same owner above it, and
// notifications hide and restore the login boxes meanwhile.
const char* const LoginDialog::pref = "leaderboard/";
std::string LoginDialog::modulus;
std::string LoginDialog::delement;

namespace {

// Light ink on the dark dialog panels.
constexpr Color4 kInk{244, 244, 255, 255};
constexpr Color4 kSoftInk{182, 188, 238, 255};
constexpr const char* kEnterCredentials = "Enter valid username and password";
// The dialogs' buttons (button4.png) and the profile form's smaller ones.
constexpr float kButtonWidth = 150.f;
// A profile button's face is 150 * 0.7 = 105 wide, so its caption is fitted again to 105 - 18 =
// 87.
constexpr float kProfileButtonScale = 0.7f;

// A caption on one line inside its button's face (the fit rule).
void fitCaption(engine::Label* label, float buttonWidth, float textSize) {
    // The 18 leaves 9 units free on each side of a centred caption: a 150 wide button gives its
    // text 132.
    label->fitInto({buttonWidth - 18.f, 50.f}, textSize * 0.6f);
}

engine::NotificationCenter& centre() { return engine::Director::get().notifications(); }

std::string picture(const char* name) { return std::string(LoginDialog::pref) + name; }

float unit() { return GraphicsBase::fontUnit(); }

// User names, e-mail addresses and passwords are typed as they are: no
// capital hint for the keyboard either.
void plainKeys(EditBox* box) { box->setInputFlag(EditBox::InputFlag::None); }

}  // namespace

LoginDialog::LoginDialog() {
    // Both observers live as long as the dialog, so one that is covered by another form still
    // hears them. A post without a payload counts as empty text, which clears the message here and
    // shows the boxes in enableDisable.
    centre().addObserver(this, "updateloginerror", [this](const auto& p) { updaeLoginError(p.value_or("")); });
    centre().addObserver(this, "enableDisableControls", [this](const auto& p) { enableDisable(p.value_or("")); });
}

LoginDialog::~LoginDialog() {
    // At shutdown the director may be gone already, and the notification centre and event
    // dispatcher are reached through it.
    if (!engine::Director::exists()) return;
    // The observers capture a bare this, so they must go before the object does; this also covers
    // a reply subscription still in place.
    centre().removeAllObservers(this);
    if (m_touchBlocker != 0) engine::Director::get().eventDispatcher().removeListener(m_touchBlocker);
}

bool LoginDialog::init() {
    if (!initBase()) return false;
    awaitingReply = false;
    return true;
}

void LoginDialog::editBoxEditingDidBegin(EditBox*) {}
void LoginDialog::editBoxEditingDidEnd(EditBox*) {}
void LoginDialog::editBoxReturn(EditBox*) {}

void LoginDialog::editBoxTextChanged(EditBox* box, const std::string& text) {
    // References to boxes this form never made come back null, and the null test keeps them from
    // matching. A box that is not one of the form's own is ignored.
    for (auto* mine : {userBox.get(), passwordBox.get(), emailBox.get(), nameBox.get(), cityBox.get(),
                       countryBox.get()})
        if (mine != nullptr && mine == box) box->setText(text);
}

// Touches over the dialog's area stop here: the screen below stays untouched
// while the dialog is open. The dialog's own widgets are asked first.
void LoginDialog::swallowTouches() {
    // Only one listener id is kept, so a second listener could not be removed by the destructor.
    if (m_touchBlocker != 0) return;
    engine::TouchListener l;
    l.swallow = true;
    l.began = [this](engine::Touch& t) {
        // The test is made in the dialog's own space, so the blocked area follows it when openOn
        // moves it after the build. In a 574 by 720 form a touch at local (10, 10) is taken and
        // one at (600, 10) goes on to the screen below; the edges count as inside.
        const auto local = convertToNodeSpace(t.location);
        return local.x >= 0 && local.y >= 0 && local.x <= float(nWidth) && local.y <= float(nHeight);
    };
    m_touchBlocker = engine::Director::get().eventDispatcher().addTouchListener(this, std::move(l));
}

// Takes layout coordinates and converts them with centreToEngine. The z order is one above the
// child count, so later additions draw over earlier ones. The returned pointer is not owned: the
// dialog holds the label as its child.
engine::Label* LoginDialog::addText(float x, float y, const std::string& text, float size, Size box, Color4 color) {
    auto label = engine::Label::createWithTTF(text, fontName, size, box, engine::HAlign::Center, engine::VAlign::Top);
    label->setTextColor(color);
    label->setPosition(centreToEngine(x, y));
    auto* raw = label.get();
    addChild(label, static_cast<int>(childCount()) + 1);
    return raw;
}

// Does nothing until a builder has made the message label, or once that label is gone.
void LoginDialog::setMessage(const std::string& text, Color4 color) {
    if (auto* label = messageLabel.get()) {
        label->setTextColor(color);
        label->setString(text);
    }
}

// Keeps the colour of the last coloured message; the builders start the label in red.
void LoginDialog::setMessage(const std::string& text) {
    if (auto* label = messageLabel.get()) label->setString(text);
}

// The position goes to the box as it is, without the centreToEngine step of addText, so a y given
// here is not interchangeable with a label's y. The box starts with the sentence capitals hint,
// and builders change that afterwards for names, addresses and passwords.
EditBox* LoginDialog::addEditControl(float x, float y, const std::string& placeholder, float size, int maxLength) {
    auto box = EditBox::create({375, 55}, picture("editbox1.png"));
    box->setPosition(x, y);
    box->setFont(fontName, static_cast<int>(size));
    box->setFontColor(kInk);
    box->setPlaceHolder(placeholder);
    box->setPlaceholderFontColor(kSoftInk);
    // The limit also bounds text that was not typed: requestResponse reads it back to cut the
    // values of a profile answer.
    box->setMaxLength(maxLength);
    box->setReturnType(EditBox::ReturnType::Done);
    box->setInputFlag(EditBox::InputFlag::InitialCapsSentence);
    box->setDelegate(this);
    auto* raw = box.get();
    addChild(box, static_cast<int>(childCount()) + 1);
    return raw;
}

// The caption is a separate label added after the button, so it lies on top, and x + 75 is the
// middle of the 150 wide face. It is also kept in captions, which lets the profile form refit it
// later. The int argument is ignored; callers set the tag on the returned button.
engine::MenuItemImage* LoginDialog::addLabelButton(float x, float y, ButtonCallback callback,
                                                   const std::string& caption, int,
                                                   std::vector<engine::WeakRef<Node>>* array) {
    const std::string focus = picture("buttonfocus4.png");
    auto* button = addButton(x, y, picture("button4.png"), focus.c_str(), focus.c_str(), std::move(callback));
    auto* label = addText(x + 75, y + 34, caption, unit() * 0.5f, {}, kInk);
    label->setAlignment(engine::HAlign::Center, engine::VAlign::Center);
    fitCaption(label, kButtonWidth, unit() * 0.5f);
    captions.push_back(label);
    if (array) array->push_back(label);
    return button;
}

// Unlike the other forms this one covers the full 800 by 1280 layout, and it alone fills controls,
// the boxes hidden while another form lies on top. With replies false the dialog still subscribes
// for a login or a credentials check.
LoginDialog* LoginDialog::getLoginLayer(bool replies) {
    initBase(800, 1280);
    handlesReplies = replies;
    awaitingReply = false;
    mode = 1;
    const int W = nWidth, H = nHeight;
    const float F = unit();
    addGraphics(0, 0, picture("pause.png"));
    // 287 and 360 are half of the 574 by 720 frame that buildSmallFrame uses, which centres the
    // picture: at 800 by 1280 it starts at (113, 280).
    addGraphics(float(W / 2 - 287), float(H / 2 - 360), picture("loginbg.png"));
    addGraphics(float(W / 2 - 129), float(H / 2 - 380), picture("leaderlogo.png"))->setScale(0.7f);
    addText(float(W / 2), float(H / 2 - 38),
            "Enter Velmor User Name and Password. If you do not have, signup to get it", F * 0.5f, {450, 200},
            kInk);
    userBox = addEditControl(float(W / 2), float(H / 2 + 20), "Enter User Name", F * 0.5f, 10);
    plainKeys(userBox.get());
    passwordBox = addEditControl(float(W / 2), float(H / 2 - 60), "Enter Password", F * 0.5f, 10);
    plainKeys(passwordBox.get());
    passwordBox->setInputFlag(EditBox::InputFlag::Password);
    controls.push_back(userBox.get());
    controls.push_back(passwordBox.get());
    messageLabel = addText(float(W / 2), float(H - 420), "", F * 0.5f, {450, 200}, kRed);

    // With W = 800 the first row starts at 160 + 15 = 175 and its buttons stand 170 apart, at 175,
    // 345 and 515, leaving 20 between 150 wide faces. The second row has its buttons at 215 and
    // 385, 90 units further along y.
    const int x0 = (W - 480) / 2, y0 = H - 450, x1 = (W - 370) / 2, y1 = H - 360;
    // Only the submit button needs a tag, because loginCallback is shared by the forms and chooses
    // its action by it; the other buttons have callbacks of their own.
    addLabelButton(float(x0 + 15), float(y0), [this](Node* s) { loginCallback(s); }, "Login", 0)->setTag(1);
    addLabelButton(float(x0 + 185), float(y0), [this](Node* s) { closeCallback(s); }, "Close", 0);
    addLabelButton(float(x0 + 355), float(y0), [this](Node* s) { editprofileCallback(s); }, "Modify Profile", 0);
    addLabelButton(float(x1), float(y1), [this](Node* s) { signupCallback(s); }, "Signup", 0);
    addLabelButton(float(x1 + 170), float(y1), [this](Node* s) { forgotPwdCallback(s); }, "Forgot Password", 0);
    swallowTouches();
    return this;
}

// The frame has the size of its background, so the picture lands at (0, 0). The logo's negative y
// lets it stick out over the frame's edge.
void LoginDialog::buildSmallFrame() {
    initBase(574, 720);
    awaitingReply = false;
    addGraphics(float(nWidth / 2 - 287), float(nHeight / 2 - 360), picture("loginbg.png"));
    addGraphics(float(nWidth / 2 - 129), -35, picture("leaderlogo.png"))->setScale(0.7f);
    swallowTouches();
}

LoginDialog* LoginDialog::getForgotPasswordLayer() {
    buildSmallFrame();
    mode = 2;
    handlesReplies = true;
    const int W = nWidth, H = nHeight;
    const float F = unit();
    addText(float(W / 2), 330, "Enter registered email address. Password will be send to email address", F * 0.4f,
            {450, 200}, kInk);
    // The address is typed into userBox, because tag 2 in loginCallback reads it from there.
    userBox = addEditControl(float(W / 2), float(H / 2), "Enter emailid", F * 0.4f, 64);
    plainKeys(userBox.get());
    messageLabel = addText(float(W / 2), float(H / 2 + 180), "", F * 0.5f, {450, 200}, kRed);
    // (574 - 398) / 2 = 88, so the two buttons start at 88 and 287 with 49 between their faces.
    const int x0 = (W - 398) / 2;
    addLabelButton(float(x0), float(H - 190), [this](Node* s) { loginCallback(s); }, "Recover Password", 0)->setTag(2);
    addLabelButton(float(x0 + 199), float(H - 190), [this](Node* s) { closeCallback(s); }, "Close", 0);
    return this;
}

// Tag 3 insists on a user name and a password only; display name and address may be sent empty.
LoginDialog* LoginDialog::getSignupLayer() {
    buildSmallFrame();
    mode = 3;
    handlesReplies = true;
    const int W = nWidth, H = nHeight;
    const float F = unit();
    addText(float(W / 2), 310, "Velmor Account, You can use this account in other Velmor Games also", F * 0.4f,
            {450, 200}, kInk);
    nameBox = addEditControl(float(W / 2), float(H / 2 + 45), "Enter Display Name", F * 0.7f, 20);
    userBox = addEditControl(float(W / 2), float(H / 2 - 25), "Enter User Name", F * 0.7f, 10);
    plainKeys(userBox.get());
    passwordBox = addEditControl(float(W / 2), float(H / 2 - 95), "Enter Password", F * 0.7f, 10);
    plainKeys(passwordBox.get());
    passwordBox->setInputFlag(EditBox::InputFlag::Password);
    emailBox = addEditControl(float(W / 2), float(H / 2 - 165), "Enter Emailid", F * 0.7f, 64);
    plainKeys(emailBox.get());
    messageLabel = addText(float(W / 2), float(H - 110), "", F * 0.4f, {450, 100}, kRed);
    const int x0 = (W - 398) / 2;
    addLabelButton(float(x0), float(H - 130), [this](Node* s) { loginCallback(s); }, "New Account", 0)->setTag(3);
    addLabelButton(float(x0 + 199), float(H - 130), [this](Node* s) { closeCallback(s); }, "Close", 0);
    return this;
}

// Subscribes and asks for the stored profile itself, so the caller has only to pass the id and
// open the dialog. The id is kept because updateProfile must send it back.
LoginDialog* LoginDialog::getEditProfileLayer(const std::string& pid) {
    buildSmallFrame();
    profileId = pid;
    mode = 5;
    const int W = nWidth, H = nHeight;
    const float F = unit();
    addText(float(W / 2), 310, "Modify Velmor Account info", F * 0.4f, {450, 200}, kInk);
    nameBox = addEditControl(float(W / 2), float(H / 2 + 75), "Enter Display Name", F * 0.4f, 20);
    cityBox = addEditControl(float(W / 2), float(H / 2 + 15), "Enter City name", F * 0.4f, 16);
    countryBox = addEditControl(float(W / 2), float(H / 2 - 45), "Enter Country Name", F * 0.4f, 16);
    passwordBox = addEditControl(float(W / 2), float(H / 2 - 105), "Enter Password", F * 0.4f, 10);
    plainKeys(passwordBox.get());
    passwordBox->setInputFlag(EditBox::InputFlag::Password);
    emailBox = addEditControl(float(W / 2), float(H / 2 - 165), "Enter Emailid", F * 0.4f, 64);
    plainKeys(emailBox.get());
    messageLabel = addText(float(W / 2), float(H - 110), "", F * 0.4f, {450, 100}, kRed);
    handlesReplies = true;
    const int x0 = (W - 398) / 2;
    addLabelButton(float(x0), float(H - 135), [this](Node* s) { loginCallback(s); }, "Modify", 0)->setTag(5);
    addLabelButton(float(x0 + 199), float(H - 135), [this](Node* s) { closeCallback(s); }, "Close", 0);
    // Both captions sit in their buttons' menus' space: scale the buttons
    // only, and fit the captions to the smaller faces.
    for (const auto& child : children())
        if (auto* menu = dynamic_cast<engine::Menu*>(child.get()))
            for (const auto& item : menu->children()) item->setScale(kProfileButtonScale);
    // Captions are weak references, so one whose label has gone is skipped.
    for (const auto& caption : captions)
        if (auto* label = caption.get()) fitCaption(label, kButtonWidth * kProfileButtonScale, unit() * 0.5f);
    // Listening starts before the request goes out, so that its answer finds an observer.
    subscribeReplies();
    getProfile(pid);
    return this;
}

// Centres the dialog on its owner: 574 by 720 on 800 by 1280 gives (113, 280). The owner's
// bDialogOpen is set here and cleared in closeCallback, so a dialog should leave through that
// call. The owner takes its own reference, and the caller's may then end.
void LoginDialog::openOn(GraphicsBase* owner, LoginDialog* dialog) {
    if (!owner || !dialog) return;
    dialog->setPosition(float(owner->nWidth / 2 - dialog->nWidth / 2), float(owner->nHeight / 2 - dialog->nHeight / 2));
    owner->bDialogOpen = true;
    dialog->parentScreen = owner;
    // Each form has a Close button.
    dialog->setBackAction([dialog] { dialog->closeCallback(); });
    owner->addChild(engine::retain(dialog), static_cast<int>(owner->childCount()) + 1);
}

void LoginDialog::subscribeReplies() {
    awaitingReply = true;
    centre().addObserver(this, "httpresponse", [this](const auto& p) { requestResponse(p.value_or("")); });
}

// Removes only the answer observer; the two from the constructor stay until the dialog is
// destroyed.
void LoginDialog::unsubscribeReplies() {
    awaitingReply = false;
    centre().removeObserver(this, "httpresponse");
}

void LoginDialog::loginCallback(Node* sender) {
    if (!sender) return;
    const int tag = sender->tag();
    // While a recovery, signup or update is unanswered, a further press of those buttons is
    // dropped. Login is exempt because its requests are counted in m_checksOut instead.
    if (tag != 1 && m_requestOut) return;
    setMessage("");
    // "Login" always hears its own answer, so a login made in a dialog opened
    // without reply handling still reaches the flow that is waiting for it.
    if (handlesReplies || tag == 1) subscribeReplies();
    // This also undoes the mode 4 left by an earlier "Modify Profile", so that the next good
    // answer logs in instead of opening the profile form.
    mode = static_cast<uint32_t>(tag);
    // A box the form does not have reads as empty, just like one left blank.
    auto textOf = [](const engine::WeakRef<EditBox>& box) { return box ? box->text() : std::string(); };
    switch (tag) {
        case 1:
            if (!textOf(userBox).empty() && !textOf(passwordBox).empty()) {
                ++m_checksOut;
                isValid(textOf(userBox), textOf(passwordBox));
            }
            else
                setMessage(kEnterCredentials);
            break;
        case 2:
            if (!textOf(userBox).empty()) {
                m_requestOut = true;
                recoverPwd(textOf(userBox));
            } else {
                setMessage("Enter valid emailid");
            }
            break;
        case 3:
            if (!textOf(userBox).empty() && !textOf(passwordBox).empty()) {
                m_requestOut = true;
                createAccount(textOf(nameBox), textOf(userBox), textOf(emailBox), textOf(passwordBox), 1);
            } else {
                setMessage(kEnterCredentials);
            }
            break;
        case 5:
            // Replaces the 5 taken from the tag. There is no check for empty boxes here: the
            // update carries whatever each box holds.
            mode = 6;
            m_requestOut = true;
            updateProfile(profileId, textOf(nameBox), textOf(emailBox), textOf(passwordBox), textOf(cityBox),
                          textOf(countryBox));
            break;
        default: break;
    }
}

// Sends the same check as Login, but under mode 4, which makes onLoginAnswer open the profile
// form. No login is recorded on this path.
void LoginDialog::editprofileCallback(Node*) {
    const std::string user = userBox ? userBox->text() : std::string();
    const std::string password = passwordBox ? passwordBox->text() : std::string();
    if (user.empty() || password.empty()) {
        setMessage(kEnterCredentials, kRed);
        return;
    }
    setMessage("");
    subscribeReplies();
    mode = 4;
    quietOwner(true);
    ++m_checksOut;
    isValid(user, password);
}

// The login dialog stays open below the new one, its boxes hidden.
void LoginDialog::openOver(LoginDialog* (LoginDialog::*builder)()) {
    // The login form stops listening first, so answers meant for the new form are not handled
    // twice.
    if (awaitingReply) unsubscribeReplies();
    centre().post("enableDisableControls", "0");
    auto dialog = engine::makeRef<LoginDialog>();
    if (!dialog->init()) return;
    (dialog.get()->*builder)();
    // The new form becomes a sibling of the login form, not its child. The builder has to run
    // before this, as centring needs the final size.
    openOn(owner(), dialog.get());
}

void LoginDialog::signupCallback(Node*) { openOver(&LoginDialog::getSignupLayer); }

void LoginDialog::forgotPwdCallback(Node*) { openOver(&LoginDialog::getForgotPasswordLayer); }

// The screen below ignores answers while the dialog checks the credentials
// before a profile edit; every answer to that check and closing the dialog
// end it.
void LoginDialog::quietOwner(bool quiet) {
    // Ends only a silence this dialog began, so answers and closing may both call it without
    // touching one set elsewhere.
    if (!quiet && !m_quietedOwner) return;
    m_quietedOwner = quiet;
    if (auto* board = dynamic_cast<LeaderboardScene*>(owner())) board->bQuiet = quiet;
}

void LoginDialog::closeCallback(Node*) {
    auto self = engine::retain(this);  // the posts below may reach code that drops the last owner
    quietOwner(false);
    // Modes 1 and 4 belong to the login form. Closing a form above it skips this post, as the
    // login form is still open below.
    if (mode == 1 || mode == 4) centre().post("enabledisbalelead", "1");
    centre().post("enableDisableControls", "1");
    if (awaitingReply) unsubscribeReplies();
    if (auto* opener = owner()) opener->bDialogOpen = false;
    removeFromParent(true);
}

void LoginDialog::enableDisable(const std::string& payload) {
    // Anything but "0" shows the boxes, an empty payload included.
    const bool show = payload != "0";
    for (const auto& node : controls)
        if (auto* n = node.get()) n->setVisible(show);
}

// Reaches every dialog alive at the time, and the text appears in the label's current colour.
void LoginDialog::updaeLoginError(const std::string& payload) { setMessage(payload); }
