// The account requests (credentials encrypted one by one through the host)
// and the dialogs' handling of their answers.
#include <rapidjson/document.h>

#include <algorithm>

#include "answer.h"
#include "clean_text.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "host/java_invoke.h"
#include "common/settings.h"
#include "online/jsonx.h"
#include "online/login_dialog.h"

namespace {

// The key strings are settings of the installation; they are read when first needed.
void loadKeys() {
    // The strings are kept for the whole run once both are filled; while either is empty, each
    // call reads the settings again.
    if (!LoginDialog::modulus.empty() && !LoginDialog::delement.empty()) return;
    const auto settings = host::activeSettings();
    LoginDialog::modulus = settings.key1();
    LoginDialog::delement = settings.key2();
}

std::string encrypted(const std::string& plain) {
    loadKeys();
    return javaInvoke::Encrypt(plain, LoginDialog::modulus, LoginDialog::delement);
}

std::string decrypted(const std::string& text) {
    loadKeys();
    return javaInvoke::Decrypt(text, LoginDialog::modulus, LoginDialog::delement);
}

}  // namespace

// Returns no verdict: the result arrives later under the command "login". Callers raise
// m_checksOut first, because requestResponse drops a login answer when that count is zero.
void LoginDialog::isValid(const std::string& user, const std::string& password) {
    JSONX body;
    body.add("uid", encrypted(user));
    body.add("pass", encrypted(password));
    online::send("login", "/users.svc/Rest/valid1", body);
}

void LoginDialog::recoverPwd(const std::string& email) {
    JSONX body;
    body.add("email", encrypted(email));
    online::send("pwdreset", "/users.svc/Rest/password1", body);
}

void LoginDialog::createAccount(const std::string& name, const std::string& user, const std::string& email,
                                const std::string& password, int type) {
    JSONX body;
    body.add("name", name);
    body.add("email", encrypted(email));
    body.add("uid", encrypted(user));
    body.add("pass", encrypted(password));
    // The number is added through the document itself, with the body's own allocator, as RapidJSON
    // requires for a new member.
    body.document().AddMember("type", type, body.allocator());
    online::send("account", "/users.svc/Rest/account1", body);
}

void LoginDialog::getProfile(const std::string& pid) {
    JSONX body;
    body.add("pid", pid);
    online::send("profile", "/users.svc/Rest/profile1", body);
}

void LoginDialog::updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                                const std::string& password, const std::string& city, const std::string& country) {
    JSONX body;
    body.add("name", name);
    body.add("email", encrypted(email));
    body.add("pid", pid);
    body.add("pass", encrypted(password));
    body.add("city", city);
    // The country travels under the key "cont", the same key requestResponse reads from a profile
    // answer.
    body.add("cont", country);
    online::send("updateprofile", "/users.svc/Rest/updateprofile1", body);
}

void LoginDialog::onLoginAnswer(const rapidjson::Value& answer, bool success) {
    // Comes before the checks so that every early return also lets the owner hear answers again.
    quietOwner(false);
    if (!success) {
        setMessage("Error! while aurhentication, please re-try after some time", kRed);
        return;
    }
    // A successful request may still carry a refusal, so "valid" is tested apart from success and
    // gets its own message.
    if (online::text(answer, "valid") != "yes") {
        setMessage("User name or Password incorrect!", kRed);
        return;
    }
    const std::string pid = online::text(answer, "pid");
    // The id is kept and sent with every later request: only the service's shape.
    if (!online::isServiceId(pid)) {
        setMessage("Error! while aurhentication, please re-try after some time", kRed);
        return;
    }
    profileId = pid;
    engine::logDebug("mode: %d", static_cast<int>(mode));
    auto self = engine::retain(this);  // closing and posting below may drop the last owner
    // The mode is read when the answer arrives: 1 records the login and closes, while 4, set by
    // editprofileCallback, goes on to the profile form.
    if (mode == 1) {
        gameData* record = gameData::getData();
        record->uid = userBox ? userBox->text() : std::string();
        // The saved record keeps the user name and id but no password.
        record->pwd.clear();
        record->pid = pid;
        // Saved before the post below, so whoever reacts to "userloggedin" finds the new id in the
        // record.
        record->save();
        setMessage("User Verified Successfully!", kGreen);
        engine::Director::get().notifications().post("userloggedin", "1");
        engine::logDebug("closeCallback called");
        closeCallback();
        return;
    }
    // The same steps as openOver, written out because this builder takes the id as an argument.
    // Unsubscribing leaves the profile answer to the new form.
    if (awaitingReply) unsubscribeReplies();
    engine::Director::get().notifications().post("enableDisableControls", "0");
    auto dialog = engine::makeRef<LoginDialog>();
    if (!dialog->init()) return;
    dialog->getEditProfileLayer(pid);
    openOn(owner(), dialog.get());
}

void LoginDialog::requestResponse(const std::string& envelopeText) {
    const auto envelope = online::readEnvelope(envelopeText);
    if (envelope.command == "login") {
        // Answers are broadcast, so the count tells whether this dialog asked. After two presses
        // of Login it is 2; two answers bring it to 0, and a third is ignored.
        if (m_checksOut == 0) return;
        --m_checksOut;
    }
    // Released before the test for empty data, so a request that ends without an answer does not
    // leave the buttons blocked.
    if (envelope.command == "account" || envelope.command == "pwdreset" || envelope.command == "updateprofile")
        m_requestOut = false;
    if (envelope.data.empty()) {
        if (envelope.command == "login") quietOwner(false);  // the check has ended without an answer
        return;
    }
    const auto answer = online::parseObject(envelope.data);
    const bool success = online::isSuccess(answer);
    const std::string& command = envelope.command;

    if (command == "login") {
        onLoginAnswer(answer, success);
    } else if (command == "pwdreset") {
        if (success) setMessage("Password has been send to the registered email id", kGreen);
        else setMessage("Error! while retrieving password, please check that email id is correct", kRed);
    } else if (command == "account") {
        if (success) setMessage("Account created successfully!", kGreen);
        else setMessage("Error - " + online::errorText(answer), kRed);
    } else if (command == "profile") {
        // The profile is fetched once, so listening ends here; pressing "Modify" subscribes again
        // for the update's answer.
        if (awaitingReply) unsubscribeReplies();
        if (!success) {
            setMessage("Error! while retrieving info", kRed);
            return;
        }
        auto fill = [](const engine::WeakRef<engine::EditBox>& box, const std::string& text) {
            if (auto* b = box.get()) b->setText(text);
        };
        // Each box takes at most what it lets the player type.
        auto clean = [](const std::string& text, const engine::WeakRef<engine::EditBox>& box) {
            // A negative limit is raised to 0 before the cast, since -1 would turn into a huge
            // size. A missing box also gives 0, and fill then skips it. The city box, for example,
            // passes 16.
            return online::cleanText(text, box ? static_cast<size_t>(std::max(0, box->maxLength())) : 0);
        };
        fill(nameBox, clean(online::text(answer, "name"), nameBox));
        fill(cityBox, clean(online::text(answer, "city"), cityBox));
        fill(countryBox, clean(online::text(answer, "cont"), countryBox));
        // Decrypted before cleaning, so the box's limit applies to the readable text and not to
        // its longer encrypted form.
        fill(emailBox, clean(decrypted(online::text(answer, "email")), emailBox));
        fill(passwordBox, clean(decrypted(online::text(answer, "pass")), passwordBox));
        setMessage("", kGreen);
    } else if (command == "updateprofile") {
        // The form stays open with the result shown; of these answers only a successful login
        // closes its dialog.
        if (success) setMessage("Updated successfully!", kGreen);
        else setMessage("Error - updating profile", kRed);
    }
}
