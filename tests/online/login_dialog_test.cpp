// The account dialogs: checks before a request, stacking and closing, and
// the answers with every message of their failure table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/notification_center.h"
#include "online/leaderboard_scene.h"
#include "online/login_dialog.h"
#include "online_fixture.h"

namespace {

// Each test opens a real board, reaches its dialogs by tapping captions, and plays the service by
// handing in answers. What the tests then check is the recorded requests, the message label and
// the account record.
class Dialogs : public OnlineFixture {
protected:
    // The leaderboard screen with its login dialog open, as the Login button opens it.
    LoginDialog* openLogin() {
        gameData::getData()->devid = "D";  // no device-key request in the way
        m_board = openBoard(0);
        tapText("Login");
        auto* dialog = m_board->accountDialog.get();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // The first call for a name only starts the recording and returns an empty list; later calls
    // return what was posted since. A test that expects posts must therefore call this once before
    // the action that causes them.
    std::vector<std::string> posted(const char* name) {
        if (!m_watching.count(name)) {
            m_watching.insert(name);
            // The lambda holds its own std::string copy of the name, so it does not depend on the
            // caller's pointer. A post without a payload is recorded as an empty string.
            director().notifications().addObserver(this, name, [this, n = std::string(name)](const auto& p) {
                m_posts[n].push_back(p.value_or(""));
            });
        }
        return m_posts[name];
    }
    void TearDown() override {
        // The observers capture this fixture, so they go first. Posts made while the base class
        // takes the scene down then no longer reach m_posts.
        director().notifications().removeAllObservers(this);
        OnlineFixture::TearDown();
    }
    // "(none)" keeps a dialog without a label apart from one whose label is empty, so a comparison
    // with "" also proves that the label exists.
    std::string message(LoginDialog* d) { return d->messageLabel ? must(d->messageLabel).string() : "(none)"; }

    // Not owned: the scene's child list holds the board. After removeAllChildren() the pointer
    // must be set again by openLogin() or openBoard() before it is used.
    LeaderboardScene* m_board = nullptr;
    // Names that already have an observer. Without this set a second posted() call would add
    // another one, and each post would be recorded twice.
    std::set<std::string> m_watching;
    std::map<std::string, std::vector<std::string>> m_posts;
};

TEST_F(Dialogs, ChecksBeforeSending) {
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* button;  // of the login dialog, or of the dialog it opens
        const char* opens;   // "" or the caption that opens the sub-dialog first
        const char* tag;     // what is sent, "" for nothing
        const char* message;
    };
    const Case cases[] = {
        {"login without password", "Ann", "", "Login", "", "", "Enter valid username and password"},
        {"login without user", "", "pw", "Login", "", "", "Enter valid username and password"},
        {"modify profile without password", "Ann", "", "Modify Profile", "", "", "Enter valid username and password"},
        {"login", "Ann", "pw", "Login", "", "login", ""},
        {"recovery without e-mail", "", "", "Recover Password", "Forgot Password", "", "Enter valid emailid"},
        {"sign-up without password", "Ann", "", "New Account", "Signup", "", "Enter valid username and password"},
        {"sign-up without name and e-mail", "Ann", "pw", "New Account", "Signup", "account", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginDialog* dialog = openLogin();
        // Drops what earlier rows and the opening of the board have sent, so the empty check below
        // speaks only of the tapped button.
        m_sent.clear();
        if (*c.opens) {
            tapText(c.opens);
            // A sub-dialog is added as the last child of the board, not of the login dialog. The
            // cast gives null if the tap opened nothing and the last child is some other node.
            dialog = dynamic_cast<LoginDialog*>(m_board->children().back().get());
            ASSERT_NE(dialog, nullptr);
        }
        if (*c.user) typeInto(dialog->userBox.get(), c.user);
        if (*c.password) typeInto(dialog->passwordBox.get(), c.password);
        // The board and its dialogs can show the same caption, such as "Login". The label search
        // keeps the last visible match in tree order, so the dialog, added later, gets the tap.
        tapText(c.button);
        if (*c.tag) {
            ASSERT_EQ(sentWith(c.tag).size(), 1u);
        } else {
            EXPECT_TRUE(m_sent.empty());
        }
        EXPECT_EQ(message(dialog), c.message);
        if (std::string(c.tag) == "account") {
            // rfind with position 0 can match only at index 0, so this is a "starts with" test. It
            // shows that sign-up needs just the user name and password: an empty name and e-mail
            // are sent as they are.
            EXPECT_EQ(sentWith("account")[0].body.rfind(R"({"name":"","email":)", 0), 0u) << sentWith("account")[0].body;
        }
        // Each row needs a fresh board. If the old one stayed in the scene, the caption search
        // would look through both.
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// Login has no one-request rule, unlike the buttons in ADoubleTapOnAnAccountButtonSendsOnce: both
// taps send, and the dialog must still be registered for answers afterwards.
TEST_F(Dialogs, LoginTwiceSendsTwiceAndHearsEachAnswerOnce) {
    LoginDialog* dialog = openLogin();
    typeInto(dialog->userBox.get(), "Ann");
    typeInto(dialog->passwordBox.get(), "pw");
    tapText("Login");
    tapText("Login");
    EXPECT_EQ(sentWith("login").size(), 2u);
    EXPECT_TRUE(director().notifications().isObserving(dialog, "httpresponse"));
    // The status tells whether the request worked, and "valid" whether the credentials did.
    // Success with "no" is thus a wrong password and not the general error message.
    answer("login", R"({"status":"success","valid":"no"})");
    EXPECT_EQ(message(dialog), "User name or Password incorrect!");
    EXPECT_TRUE(gameData::getData()->pid.empty()) << "a refused login stores nothing";
}

TEST_F(Dialogs, SignupStacksOverLoginAndClosingRestoresIt) {
    LoginDialog* login = openLogin();
    // Called for its side effect: the recording has to start before the first Close.
    posted("enabledisbalelead");
    tapText("Signup");
    // The login dialog stays alive under the sign-up form and only hides its boxes, so visibility
    // is what tells the two states apart.
    EXPECT_FALSE(must(login->userBox).isVisible());
    EXPECT_FALSE(must(login->passwordBox).isVisible());
    EXPECT_TRUE(m_board->bDialogOpen);
    tapText("Close");  // the sign-up dialog's, drawn on top
    EXPECT_TRUE(must(login->userBox).isVisible());
    EXPECT_FALSE(m_board->bDialogOpen) << "closing any dialog clears the owner's flag";
    EXPECT_TRUE(posted("enabledisbalelead").empty()) << "only the login dialog re-enables the screen";
    // accountDialog still names the login dialog, as the sub-dialog never took its place there.
    EXPECT_EQ(m_board->accountDialog.get(), login);
    // With the sign-up form gone, the same caption now leads to the login dialog's own button.
    tapText("Close");
    EXPECT_EQ(posted("enabledisbalelead"), std::vector<std::string>{"1"});
    EXPECT_EQ(m_board->accountDialog.get(), nullptr) << "closed and released";
}

TEST_F(Dialogs, AnswersShowTheirMessages) {
    struct Case {
        const char* opens;  // sub-dialog caption, "" for the login dialog
        const char* tag;
        const char* data;
        const char* message;
        bool red;
    };
    // Status values are compared exactly: "Success" with a capital S fails even with a valid pid
    // beside it. A missing or non-string "error" leaves the text after "Error - " empty. In the
    // HTTP 409 row the message comes from the JSON inside "body", which wins over the outer
    // "error" text.
    const Case cases[] = {
        {"", "login", R"({"status":"Success","valid":"yes","pid":"p1"})",
         "Error! while aurhentication, please re-try after some time", true},
        {"", "login", "not json", "Error! while aurhentication, please re-try after some time", true},
        {"", "login", R"({"status":"success"})", "User name or Password incorrect!", true},
        {"Forgot Password", "pwdreset", R"({"status":"success"})", "Password has been send to the registered email id",
         false},
        {"Forgot Password", "pwdreset", R"({"status":"error"})",
         "Error! while retrieving password, please check that email id is correct", true},
        {"Signup", "account", R"({"status":"success"})", "Account created successfully!", false},
        {"Signup", "account", R"({"status":"error","error":"user name taken"})", "Error - user name taken", true},
        {"Signup", "account", R"({"status":"error"})", "Error - ", true},
        {"Signup", "account", R"({"status":"error","error":7})", "Error - ", true},
        {"Signup", "account",
         R"({"status":"error","error":"the service answered HTTP 409","http":409,"body":"{\"status\":\"error\",\"error\":\"This user name is taken\"}"})",
         "Error - This user name is taken", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.data);
        LoginDialog* dialog = openLogin();
        if (*c.opens) {
            tapText(c.opens);
            dialog = dynamic_cast<LoginDialog*>(m_board->children().back().get());
        }
        // Covers both ways of getting the dialog: a login dialog that did not open and a last
        // child that is no LoginDialog.
        ASSERT_NE(dialog, nullptr);
        // One text serves all three forms. Recovery takes its e-mail from this box, while the
        // login form's box stops at ten characters and keeps "ann@exampl", which is enough for its
        // non-empty check.
        typeInto(dialog->userBox.get(), "ann@example.com");
        // The recovery form has no password box, so the pointer can be null here.
        if (dialog->passwordBox) typeInto(dialog->passwordBox.get(), "pw");
        tapText(*c.opens ? (std::string(c.opens) == "Signup" ? "New Account" : "Recover Password") : "Login");
        // All answers arrive under the one name "httpresponse" and differ only in their tag, so a
        // dialog has to ignore tags it did not ask for.
        answer("topscores", R"({"status":"success","list":[]})");  // someone else's: no change
        EXPECT_EQ(message(dialog), "");
        answer(c.tag, c.data);
        EXPECT_EQ(message(dialog), c.message);
        // Comparing the red component is enough as long as kRed and kGreen differ in it.
        EXPECT_EQ(must(dialog->messageLabel).textColor().r, c.red ? LoginDialog::kRed.r : LoginDialog::kGreen.r);
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

TEST_F(Dialogs, PlainLoginStoresTheAccountAndCloses) {
    // A leftover value, so that the check below proves the login clears pwd and does not merely
    // find it empty.
    gameData::getData()->pwd = "old";
    LoginDialog* dialog = openLogin();
    posted("userloggedin");
    typeInto(dialog->userBox.get(), "ann");
    typeInto(dialog->passwordBox.get(), "pw");
    tapText("Login");
    answer("login", R"({"status":"success","valid":"yes","pid":"P-17"})");
    const gameData* record = gameData::getData();
    EXPECT_EQ(record->uid, "ann") << "the name exactly as typed";
    EXPECT_EQ(record->pwd, "");
    EXPECT_EQ(record->pid, "P-17");
    EXPECT_EQ(posted("userloggedin"), std::vector<std::string>{"1"});
    // The dialog closes itself on success, so the local pointer must not be used from here on.
    EXPECT_EQ(m_board->accountDialog.get(), nullptr);
    EXPECT_FALSE(m_board->bDialogOpen);
    EXPECT_TRUE(showsText("Logout"));
}

// A dialog opened for a pending action (no reply handling) still completes a
// login, so the action runs: here Restore Score.
TEST_F(Dialogs, LoginForAPendingActionRunsIt) {
    gameData::getData()->devid = "D";
    m_board = openBoard(0);
    // No account is stored yet, so the button opens the login dialog first and sends no restore
    // request.
    tapText("Restore Score");
    LoginDialog* dialog = m_board->accountDialog.get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->handlesReplies);
    typeInto(dialog->userBox.get(), "ann");
    typeInto(dialog->passwordBox.get(), "pw");
    tapText("Login");
    answer("login", R"({"status":"success","valid":"yes","pid":"P-9"})");
    const auto restores = sentWith("restore");
    ASSERT_EQ(restores.size(), 1u);
    // The pid is the one from the answer above, which shows that the login was completed before
    // the pending action ran.
    EXPECT_EQ(restores[0].body, R"({"game":"gridora","pid":"P-9"})");
    EXPECT_TRUE(showsText("Restore Score")) << "the Submit tab is shown again";
}

// Modify Profile first sends an ordinary login request as a check. Its success opens a second
// dialog in mode 5, which reads the profile by pid, fills its boxes, and sends "updateprofile"
// when Modify is tapped.
TEST_F(Dialogs, ProfileEditAfterTheCredentialCheck) {
    LoginDialog* login = openLogin();
    typeInto(login->userBox.get(), "ann");
    typeInto(login->passwordBox.get(), "pw");
    tapText("Modify Profile");
    EXPECT_TRUE(m_board->bQuiet) << "the screen ignores answers during the check";
    answer("login", R"({"status":"success","valid":"yes","pid":"P-3"})");
    EXPECT_FALSE(m_board->bQuiet);
    auto* edit = dynamic_cast<LoginDialog*>(m_board->children().back().get());
    ASSERT_NE(edit, nullptr);
    // Had no new dialog opened, the last child would be the login dialog itself and the cast would
    // still succeed.
    ASSERT_NE(edit, login);
    EXPECT_EQ(edit->mode, 5u);
    EXPECT_FALSE(must(login->userBox).isVisible());
    ASSERT_EQ(sentWith("profile").size(), 1u);
    EXPECT_EQ(sentWith("profile")[0].body, R"({"pid":"P-3"})");
    // Without a host the two encrypted members decrypt to nothing.
    answer("profile", R"({"status":"success","name":"Ann\u202E","city":"Oslo","cont":"Norway","email":"x","pass":"y"})");
    EXPECT_EQ(must(edit->nameBox).text(), "Ann");
    EXPECT_EQ(must(edit->cityBox).text(), "Oslo");
    EXPECT_EQ(must(edit->countryBox).text(), "Norway");
    EXPECT_EQ(must(edit->emailBox).text(), "");
    EXPECT_EQ(must(edit->passwordBox).text(), "");
    // Typing adds to the text already there: "Oslo" becomes "Oslox", which the request below must
    // carry.
    typeInto(edit->cityBox.get(), "x");
    tapText("Modify");
    ASSERT_EQ(sentWith("updateprofile").size(), 1u);
    EXPECT_NE(sentWith("updateprofile")[0].body.find(R"("pid":"P-3","pass":"","city":"Oslox","cont":"Norway")"),
              std::string::npos)
        << sentWith("updateprofile")[0].body;
    // The form stays open after a failure and after a success, so both messages can be read from
    // the same dialog.
    answer("updateprofile", R"({"status":"error"})");
    EXPECT_EQ(message(edit), "Error - updating profile");
    answer("updateprofile", R"({"status":"success"})");
    EXPECT_EQ(message(edit), "Updated successfully!");
}

// A double tap on Modify Profile sends the check twice: the second answer
// reaches the profile dialog the first one opened, and must not open another.
TEST_F(Dialogs, ADoubleTapOnModifyProfileOpensOneProfileDialog) {
    LoginDialog* login = openLogin();
    typeInto(login->userBox.get(), "ann");
    typeInto(login->passwordBox.get(), "pw");
    tapText("Modify Profile");
    tapText("Modify Profile");
    // Counted after both taps and before any answer, so the difference below is exactly what the
    // two answers added.
    const size_t before = m_board->childCount();
    answer("login", R"({"status":"success","valid":"yes","pid":"P-3"})");
    answer("login", R"({"status":"success","valid":"yes","pid":"P-3"})");
    EXPECT_EQ(m_board->childCount(), before + 1) << "one profile dialog";
    EXPECT_EQ(sentWith("profile").size(), 1u);
    auto* edit = dynamic_cast<LoginDialog*>(m_board->children().back().get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->mode, 5u);
    EXPECT_FALSE(m_board->bQuiet);
}

// A double tap on New Account, Recover Password or Modify sends one request:
// the answer of a second ("exists", "too many") would cover the first's.
TEST_F(Dialogs, ADoubleTapOnAnAccountButtonSendsOnce) {
    struct Case {
        const char* opens;
        const char* button;
        const char* tag;
        const char* message;
    };
    for (const Case c : {Case{"Signup", "New Account", "account", "Account created successfully!"},
                         Case{"Forgot Password", "Recover Password", "pwdreset",
                              "Password has been send to the registered email id"}}) {
        SCOPED_TRACE(c.tag);
        // The counts below are totals per tag, so they must start from zero for each form.
        m_sent.clear();
        openLogin();
        tapText(c.opens);
        auto* dialog = dynamic_cast<LoginDialog*>(m_board->children().back().get());
        ASSERT_NE(dialog, nullptr);
        typeInto(dialog->userBox.get(), "zoe1");
        if (dialog->passwordBox) typeInto(dialog->passwordBox.get(), "zoe1");
        tapText(c.button);
        tapText(c.button);
        EXPECT_EQ(sentWith(c.tag).size(), 1u);
        answer(c.tag, R"({"status":"success"})");
        EXPECT_EQ(message(dialog), c.message);
        // The lock lasts only until the answer. The total of two is one request from the double
        // tap plus one from this tap.
        tapText(c.button);
        EXPECT_EQ(sentWith(c.tag).size(), 2u) << "answered: the button sends again";
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// An account id of another shape is a failed login and nothing is stored.
TEST_F(Dialogs, LoginWithAnOddAccountIdStoresNothing) {
    // In order: empty, 65 characters and so too long, a control character, a character outside
    // ASCII, and a space inside.
    for (const std::string& pid : {std::string(""), std::string(65, 'p'), std::string("p\x01"),
                                   std::string("\xF0\x9F\x8E\xB2"), std::string("p q")}) {
        SCOPED_TRACE(pid);
        LoginDialog* dialog = openLogin();
        typeInto(dialog->userBox.get(), "ann");
        typeInto(dialog->passwordBox.get(), "pw");
        tapText("Login");
        // The pid is pasted in without JSON escaping, so the control character reaches the parser
        // as a raw byte. Whether the parser or the id check refuses it, the message is the same.
        answer("login", R"({"status":"success","valid":"yes","pid":")" + pid + "\"}");
        EXPECT_EQ(message(dialog), "Error! while aurhentication, please re-try after some time");
        EXPECT_EQ(gameData::getData()->pid, "");
        EXPECT_TRUE(posted("userloggedin").empty());
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// A password box never changes a letter, nor do the user name and e-mail boxes.
TEST_F(Dialogs, CredentialsAreTypedAsPressed) {
    LoginDialog* login = openLogin();
    // The text starts with a small letter on purpose: a box that capitalises words would turn it
    // into "Zoe1".
    typeInto(login->userBox.get(), "zoe1");
    typeInto(login->passwordBox.get(), "zoe1");
    EXPECT_EQ(must(login->userBox).text(), "zoe1");
    EXPECT_EQ(must(login->passwordBox).text(), "zoe1");
    EXPECT_EQ(must(login->passwordBox).capsFlag(), engine::EditBox::InputFlag::None);
    tapText("Login");
    ASSERT_EQ(sentWith("login").size(), 1u);
}

// The screen's quiet flag ends with every answer to the credential check and
// with the dialog: a wrong password, a lost answer or a Close never leave the
// Submit tab blank and the lists deaf.
TEST_F(Dialogs, TheCredentialCheckNeverLeavesTheScreenQuiet) {
    const char* answers[] = {
        R"({"status":"success","valid":"no","pid":""})",
        R"({"status":"error","error":"the service did not answer in time","http":0})",
        nullptr,  // no answer: the dialog is closed while waiting
    };
    for (const char* data : answers) {
        SCOPED_TRACE(data ? data : "(closed)");
        LoginDialog* login = openLogin();
        typeInto(login->userBox.get(), "ann");
        typeInto(login->passwordBox.get(), "wrong");
        tapText("Modify Profile");
        EXPECT_TRUE(m_board->bQuiet);
        if (data) {
            answer("login", data);
            EXPECT_FALSE(m_board->bQuiet);
        }
        // Called directly, so the same line serves a dialog whose check was refused and one still
        // waiting for its answer.
        login->closeCallback();
        stepFrames(1);
        EXPECT_FALSE(m_board->bQuiet);
        EXPECT_TRUE(must(m_board->nameEdit).isVisible()) << "the Submit tab shows again";
        tapText("Today");
        // A board that was still quiet would drop this answer and go on showing its loading text.
        answer("topscores", R"({"status":"success","list":[]})");
        EXPECT_FALSE(showsText("Loading info..."));
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// A "profile" answer belongs to the screen that asked: the profile dialog's
// read never replaces what the player typed on the Submit tab.
TEST_F(Dialogs, AProfileAnswerGoesToTheScreenThatAsked) {
    LoginDialog* login = openLogin();
    must(m_board->nameEdit).setText("Typed");
    typeInto(login->userBox.get(), "ann");
    typeInto(login->passwordBox.get(), "pw");
    tapText("Modify Profile");
    answer("login", R"({"status":"success","valid":"yes","pid":"P-3"})");
    // The login answer has already ended the quiet state, so that flag does not keep this answer
    // from the board; the board has to know that the request was not its own.
    answer("profile", R"({"status":"success","name":"From profile","city":"","cont":"","email":"","pass":""})");
    auto* edit = dynamic_cast<LoginDialog*>(m_board->children().back().get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(must(edit->nameBox).text(), "From profile");
    EXPECT_EQ(must(m_board->nameEdit).text(), "Typed");
    EXPECT_NE(gameData::getData()->name, "From profile");
}

// Escape (the back key) does what the top dialog's Close does, one dialog at a
// time, for each form, and the screen under them stays.
TEST_F(Dialogs, BackKeyClosesTheTopDialogThenTheScreen) {
    // Press and release go in together, so that no key is left held down for the next call.
    auto back = [this] {
        director().queueInput(engine::KeyEvent{.pressed = true, .code = engine::kKeyBack});
        director().queueInput(engine::KeyEvent{.pressed = false, .code = engine::kKeyBack});
        stepFrames(1);
    };
    LoginDialog* login = openLogin();
    for (const char* form : {"Signup", "Forgot Password"}) {
        SCOPED_TRACE(form);
        tapText(form);
        ASSERT_NE(dynamic_cast<LoginDialog*>(m_board->children().back().get()), login);
        back();
        EXPECT_EQ(dynamic_cast<LoginDialog*>(m_board->children().back().get()), login);
        EXPECT_TRUE(must(login->userBox).isVisible()) << "the login form is back";
        EXPECT_FALSE(director().isEnding());
    }
    // The profile form opens after the credential check.
    typeInto(login->userBox.get(), "ann");
    typeInto(login->passwordBox.get(), "pw");
    tapText("Modify Profile");
    answer("login", R"({"status":"success","valid":"yes","pid":"P-3"})");
    auto* edit = dynamic_cast<LoginDialog*>(m_board->children().back().get());
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->mode, 5u);
    back();
    // Only the pointer value is compared, since the profile dialog may already be destroyed.
    EXPECT_NE(m_board->children().back().get(), edit);
    EXPECT_FALSE(director().isEnding());
    back();
    EXPECT_EQ(m_board->accountDialog.get(), nullptr) << "the login dialog closed as by its Close";
    EXPECT_FALSE(director().isEnding()) << "the screen under the dialogs stays";
    EXPECT_FALSE(m_board->bDialogOpen) << "the next back key is the screen's own (CoinStore.BackKeyClosesEachForm)";
}

TEST_F(Dialogs, BoxesKeepTheirLengthLimits) {
    LoginDialog* login = openLogin();
    // Sixteen letters arrive in one event and the first ten stay: text that is too long is cut,
    // not refused.
    typeInto(login->userBox.get(), "abcdefghijklmnop");
    EXPECT_EQ(must(login->userBox).text(), "abcdefghij");
    tapText("Signup");
    auto* signup = dynamic_cast<LoginDialog*>(m_board->children().back().get());
    ASSERT_NE(signup, nullptr);
    typeInto(signup->nameBox.get(), std::string(30, 'x'));
    EXPECT_EQ(must(signup->nameBox).text().size(), 20u);
    typeInto(signup->emailBox.get(), std::string(70, 'e'));
    EXPECT_EQ(must(signup->emailBox).text().size(), 64u);
}

}  // namespace
