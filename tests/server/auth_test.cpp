// auth.php: login, the password operations, the signature and stamp images, and what the
// server's log may contain.

#include "raw_connection.h"
#include "server_fixture.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// Produces lower-case hex, two digits per byte with the high nibble first; for example, byte 0xAB
// becomes "ab".
std::string hex(const unsigned char *bytes, unsigned int size)
{
    std::string text;
    static const char *digits = "0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// Plain, unkeyed SHA-256 of the text, in hex. It is used only to show that the stored reset hash
// is not this.
std::string sha256Hex(const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

// HMAC-SHA256 of text under key, as hex. A stored reset code hash is expected to equal this form.
std::string hmacSha256Hex(const std::string &key, const std::string &text)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(text.data()),
         text.size(), mac, &size);
    return hex(mac, size);
}

// Fixture over the suite's shared server. It adds reading of the mail files the server leaves in
// the store's outbox folder, from which the reset codes are taken.
class AuthTest : public ServerTest {
protected:
    static std::vector<std::filesystem::path> outboxMessages()
    {
        std::vector<std::filesystem::path> files;
        const auto outbox = store().outbox();
        // An outbox folder that does not exist yet means no mail was written, so the result is an
        // empty list rather than an iteration error.
        if (std::filesystem::exists(outbox))
            for (const auto &entry : std::filesystem::directory_iterator(outbox))
                files.push_back(entry.path());
        return files;
    }

    static std::string readFile(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The reset codes sent to this address, oldest first.
    static std::vector<std::string> resetCodesFor(const std::string &email)
    {
        auto files = outboxMessages();
        // Sorting by path makes the order follow the file names, which is what the oldest-first
        // order above rests on.
        std::sort(files.begin(), files.end());
        std::vector<std::string> codes;
        static const std::regex code(R"(Cod de resetare: (\d{8}))");
        for (const auto &file : files) {
            const std::string message = readFile(file);
            std::smatch match;
            // The recipient line must hold the whole address followed by a newline, so mail for a
            // longer address that starts with this one is not picked up.
            if (message.find("Către: " + email + "\n") != std::string::npos && std::regex_search(message, match, code))
                codes.push_back(match[1]);
        }
        return codes;
    }

    // The reset goes through an unauthenticated client, as it would for someone who lost the
    // password.
    static ApiResponse resetPassword(const std::string &email, const std::string &code, const std::string &password)
    {
        return anonymous().post("auth.php", "reset_password",
                                {{"email", email}, {"token", code}, {"parola_noua", password}});
    }
};

TEST_F(AuthTest, LoginAnswersSessionSubscriberAndDefaultPasswordFlag)
{
    const std::string email = uniqueEmail();
    const std::string password = createAccount(email, false, "SC Firma Nouă SRL");
    // The password generated for a new account is 16 characters long.
    ASSERT_EQ(password.size(), 16u);

    const ApiResponse response = login(email, password);
    ASSERT_TRUE(response.success()) << response.describe();
    EXPECT_EQ(response.status, 200);
    const Json data = response.data();
    // The token is 64 lower-case hex digits. parola_default is true because the generated password
    // has not been changed yet.
    EXPECT_TRUE(std::regex_match(data["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(data["parola_default"], true);
    const Json &abonat = data["abonat"];
    for (const char *key : {"id", "email", "cif", "denumire", "adresa", "cnp_contact", "nume_contact",
                            "telefon_contact", "email_contact", "is_superadmin"})
        EXPECT_TRUE(abonat.contains(key)) << key;
    EXPECT_TRUE(abonat["id"].is_number_integer());
    EXPECT_EQ(abonat["email"], email);
    EXPECT_EQ(abonat["denumire"], "SC Firma Nouă SRL");
    // An account created without a cif reports an empty string, while the unset adresa is null, so
    // the two unset fields differ in shape.
    EXPECT_EQ(abonat["cif"], "");
    EXPECT_TRUE(abonat["adresa"].is_null());
    EXPECT_EQ(abonat["is_superadmin"], false);

    // A fresh client built from only the port and the token shows that the token alone authorizes
    // requests.
    const ApiClient session(server().port(), data["token"]);
    EXPECT_TRUE(session.get("clienti.php", "list").success());
}

TEST_F(AuthTest, SuperadminFlagTravelsAsBoolean)
{
    const std::string email = uniqueEmail("admin");
    const ApiResponse response = login(email, createAccount(email, true));
    ASSERT_TRUE(response.success()) << response.describe();
    EXPECT_EQ(response.data()["abonat"]["is_superadmin"], true);
}

TEST_F(AuthTest, LoginIgnoresTheCaseAndSurroundingSpacesOfTheEmail)
{
    const std::string email = uniqueEmail("Mixt");
    const std::string password = createAccount(email);
    std::string shouted = email;
    // Upper-casing the whole address and padding it with spaces must still reach the stored
    // account.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_TRUE(login("  " + shouted + " ", password).success());
}

TEST_F(AuthTest, RefusedLoginsSayTheSameWhateverWasWrong)
{
    const std::string email = uniqueEmail();
    const std::string password = createAccount(email);
    struct Case {
        const char *name;
        std::string email;
        std::string password;
    };
    // Three different mistakes must give the same status, message and null data, so a refusal does
    // not reveal whether the address has an account.
    const Case cases[] = {
        {"wrong password", email, password + "x"},
        {"unknown e-mail", uniqueEmail("nimeni"), password},
        {"password in other case", email,
         [&] {
             std::string upper = password;
             std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
             // A password with no lower-case letters is unchanged by upper-casing, so an X is
             // appended to keep this case a wrong password.
             return upper == password ? password + "X" : upper;
         }()},
    };
    for (const Case &c : cases) {
        const ApiResponse response = login(c.email, c.password);
        EXPECT_FALSE(response.success()) << c.name;
        EXPECT_EQ(response.status, 401) << c.name;
        EXPECT_EQ(response.message(), "Email sau parolă incorectă.") << c.name;
        EXPECT_TRUE(response.data().is_null()) << c.name;
    }
    // The right login still works afterwards, because three failures stay below the lock-out
    // count.
    EXPECT_TRUE(login(email, password).success());
}

TEST_F(AuthTest, RepeatedFailuresLockTheAccountOut)
{
    const std::string email = uniqueEmail();
    const std::string password = createAccount(email);
    // Five wrong guesses each get 401. The sixth attempt is refused with 429 even though it
    // carries the right password.
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(login(email, "gresit-" + std::to_string(attempt)).status, 401);
    const ApiResponse locked = login(email, password);
    EXPECT_FALSE(locked.success());
    EXPECT_EQ(locked.status, 429);
    EXPECT_NE(locked.message().find("Prea multe încercări"), std::string::npos) << locked.message();

    // Another account from the same address is not affected.
    const std::string other = uniqueEmail();
    EXPECT_TRUE(login(other, createAccount(other)).success());
}

TEST_F(AuthTest, GuessesSentSideBySideAreCountedBeforeAnyIsChecked)
{
    const std::string email = uniqueEmail();
    const std::string password = createAccount(email);
    std::vector<std::thread> guessers;
    // Twenty logins run at once. Each thread writes only its own slot, so the array needs no lock,
    // and join makes the writes visible.
    std::array<int, 20> statuses{};
    for (std::size_t i = 0; i < statuses.size(); ++i)
        guessers.emplace_back([&, i] { statuses[i] = login(email, "gresit-" + std::to_string(i)).status; });
    for (std::thread &guesser : guessers)
        guesser.join();
    // Five failures lock the account: no more than five guesses were ever checked.
    EXPECT_LE(std::count(statuses.begin(), statuses.end(), 401), 5);
    // Every request got one of the two refusals; a 200 or any other status would break this
    // equality.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401) + std::count(statuses.begin(), statuses.end(), 429),
              static_cast<long>(statuses.size()));
    // The lock outlasts the burst, so even the right password is refused afterwards.
    EXPECT_EQ(login(email, password).status, 429);
}

TEST_F(AuthTest, EmailsCompareAlikeOnEveryBackend)
{
    const std::string email = uniqueEmail("victima");
    const std::string password = createAccount(email);
    // local is the part of the address before '@'. The cases that insert a character inside the
    // address are rebuilt from it.
    const std::string local = email.substr(0, email.find('@'));
    struct Case {
        const char *name;
        std::string typed;
        int status;
    };
    // Invisible or control characters are rejected with 400. Look-alike letters make a different
    // address and get 401. Only a change in ASCII case reaches the account and gets 200.
    const Case cases[] = {
        {"control character after it", email + "\u0001", 400},
        {"C1 control character", email + "\u0085", 400},
        {"soft hyphen inside", local + "\u00AD@exemplu.ro", 400},
        {"zero-width space inside", local + "\u200B@exemplu.ro", 400},
        {"right-to-left mark", "\u200F" + email, 400},
        {"byte-order mark", "\uFEFF" + email, 400},
        {"full-width first letter", "\uFF56" + email.substr(1), 401},
        {"Romanian letter for an ASCII one", "\u0103" + email.substr(1), 401},
        {"ASCII letters in another case", "VICTIMA" + email.substr(7), 200},
    };
    for (const Case &c : cases) {
        const ApiResponse response = login(c.typed, password);
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.describe();
        // Only the 400 cases carry the message about control or invisible characters; the others
        // are checked by status alone.
        if (c.status == 400) {
            EXPECT_NE(response.message().find("caractere de control sau invizibile"), std::string::npos)
                << c.name << ": " << response.describe();
        }
    }
}

TEST_F(AuthTest, LogoutEndsThatSessionOnly)
{
    const Subscriber subscriber = newSubscriber();
    // A second login gives the same account a second, independent token.
    const ApiResponse second = login(subscriber.email, subscriber.password);
    ASSERT_TRUE(second.success());
    const ApiClient otherSession(server().port(), second.data()["token"]);

    const ApiResponse loggedOut = subscriber.api.post("auth.php", "logout", Json::object());
    EXPECT_TRUE(loggedOut.success()) << loggedOut.describe();
    EXPECT_EQ(subscriber.api.get("clienti.php", "list").status, 401);
    // A logged-out token can no longer log out again: it is refused with 401 like any unknown
    // session.
    EXPECT_EQ(subscriber.api.post("auth.php", "logout", Json::object()).status, 401);
    EXPECT_TRUE(otherSession.get("clienti.php", "list").success());
    // Logout without any token is also 401.
    EXPECT_EQ(anonymous().post("auth.php", "logout", Json::object()).status, 401);
}

TEST_F(AuthTest, ChangePasswordClearsTheDefaultFlagAndEndsOtherSessions)
{
    Subscriber subscriber = newSubscriber();
    const ApiResponse second = login(subscriber.email, subscriber.password);
    ASSERT_TRUE(second.success());
    const ApiClient otherSession(server().port(), second.data()["token"]);

    const ApiResponse changed = subscriber.api.post(
        "auth.php", "change_password", {{"parola_veche", subscriber.password}, {"parola_noua", "o parolă nouă"}});
    ASSERT_TRUE(changed.success()) << changed.describe();
    EXPECT_EQ(changed.message(), "Parola a fost schimbată.");

    // The session that changed the password survives, while the second session of the account is
    // ended.
    EXPECT_TRUE(subscriber.api.get("clienti.php", "list").success()) << "the session that changed it stays open";
    EXPECT_EQ(otherSession.get("clienti.php", "list").status, 401);
    EXPECT_EQ(login(subscriber.email, subscriber.password).status, 401);
    const ApiResponse fresh = login(subscriber.email, "o parolă nouă");
    ASSERT_TRUE(fresh.success());
    // A password chosen by the subscriber clears parola_default.
    EXPECT_EQ(fresh.data()["parola_default"], false);
}

TEST_F(AuthTest, ChangePasswordRefusalsKeepTheOldPassword)
{
    Subscriber subscriber = newSubscriber();
    struct Case {
        const char *name;
        std::string current;
        std::string next;
        const char *message;
    };
    // Each refusal is a 400 with its own message. After all three, the original password still
    // logs in and the default flag is still set.
    const Case cases[] = {
        {"wrong current password", "nu-i asta", "parola-noua-1", "Parola actuală este incorectă."},
        {"new password too short", subscriber.password, "scurta", "Parola nouă trebuie să aibă minim 8 caractere."},
        {"same password again", subscriber.password, subscriber.password,
         "Parola nouă trebuie să fie diferită de cea actuală."},
    };
    for (const Case &c : cases) {
        const ApiResponse response =
            subscriber.api.post("auth.php", "change_password", {{"parola_veche", c.current}, {"parola_noua", c.next}});
        EXPECT_FALSE(response.success()) << c.name;
        EXPECT_EQ(response.status, 400) << c.name;
        EXPECT_EQ(response.message(), c.message) << c.name;
    }
    const ApiResponse still = login(subscriber.email, subscriber.password);
    ASSERT_TRUE(still.success());
    EXPECT_EQ(still.data()["parola_default"], true);
}

TEST_F(AuthTest, ChangePasswordNeedsASession)
{
    // Without a session the request is refused with 401, whatever passwords it carries.
    const ApiResponse response =
        anonymous().post("auth.php", "change_password", {{"parola_veche", "a"}, {"parola_noua", "bbbbbbbbb"}});
    EXPECT_EQ(response.status, 401);
    EXPECT_FALSE(response.success());
}

TEST_F(AuthTest, PasswordRecoveryDeliversASingleUseCodeThroughTheOutbox)
{
    Subscriber subscriber = newSubscriber();
    const ApiResponse requested = anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}});
    ASSERT_TRUE(requested.success()) << requested.describe();
    const auto codes = resetCodesFor(subscriber.email);
    // Exactly one mail with a code reached the outbox for this address.
    ASSERT_EQ(codes.size(), 1u);

    const ApiResponse reset = resetPassword(subscriber.email, codes.front(), "parola resetată");
    ASSERT_TRUE(reset.success()) << reset.describe();
    EXPECT_EQ(subscriber.api.get("clienti.php", "list").status, 401) << "sessions opened with the old password end";
    const ApiResponse logged = login(subscriber.email, "parola resetată");
    ASSERT_TRUE(logged.success());
    EXPECT_EQ(logged.data()["parola_default"], false);
    EXPECT_EQ(login(subscriber.email, subscriber.password).status, 401);

    // Reusing the code is refused, and the password set by the first reset stays in force.
    const ApiResponse again = resetPassword(subscriber.email, codes.front(), "a treia parolă");
    EXPECT_FALSE(again.success());
    EXPECT_EQ(again.message(), "Codul de resetare este invalid sau a expirat.");
    EXPECT_TRUE(login(subscriber.email, "parola resetată").success());
}

TEST_F(AuthTest, PasswordRecoveryAnswersAlikeForAnAddressWithoutAccount)
{
    Subscriber subscriber = newSubscriber();
    // The outbox file count is taken around each request to tell whether mail was written. The two
    // replies must then match in status and in the whole JSON body.
    const auto before = outboxMessages().size();
    const ApiResponse unknown = anonymous().post("auth.php", "recover_password", {{"email", uniqueEmail("nimeni")}});
    EXPECT_EQ(outboxMessages().size(), before) << "nothing is sent to an address without account";
    const ApiResponse known = anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}});
    EXPECT_EQ(outboxMessages().size(), before + 1);
    EXPECT_EQ(unknown.status, known.status);
    EXPECT_EQ(unknown.json, known.json);
    EXPECT_TRUE(unknown.success());
}

TEST_F(AuthTest, AResetCodeWorksOnceForRequestsThatArriveTogether)
{
    Subscriber subscriber = newSubscriber();
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    // Each racing request sets a different password, so the one password that logs in afterwards
    // identifies the request that won.
    const auto passwordOf = [](int request) { return "parola nouă " + std::to_string(request); };
    std::array<bool, 4> succeeded{};
    std::vector<std::thread> requests;
    for (int request = 0; request < static_cast<int>(succeeded.size()); ++request)
        requests.emplace_back([&, request] {
            succeeded[request] = resetPassword(subscriber.email, code, passwordOf(request)).success();
        });
    for (std::thread &thread : requests)
        thread.join();
    // Exactly one of the four simultaneous uses of the same code succeeds.
    EXPECT_EQ(std::count(succeeded.begin(), succeeded.end(), true), 1);
    // Login with a request's password succeeds exactly when that request reported success.
    for (int request = 0; request < static_cast<int>(succeeded.size()); ++request)
        EXPECT_EQ(login(subscriber.email, passwordOf(request)).success(), succeeded[request]) << "request " << request;
}

TEST_F(AuthTest, ResetCodeStopsWorkingAfterTooManyWrongAttempts)
{
    Subscriber subscriber = newSubscriber();
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    // This picks a wrong code that differs from the real one, whatever digits the real one has.
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ApiResponse response = resetPassword(subscriber.email, wrong, "parola noua 123");
        EXPECT_FALSE(response.success());
    }
    // After five wrong attempts, even the right code is refused.
    EXPECT_FALSE(resetPassword(subscriber.email, code, "parola noua 123").success());
    EXPECT_TRUE(login(subscriber.email, subscriber.password).success()) << "the password did not change";
}

TEST_F(AuthTest, ResetRefusesAShortNewPasswordWithoutSpendingTheCode)
{
    Subscriber subscriber = newSubscriber();
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    const ApiResponse shortPassword = resetPassword(subscriber.email, code, "1234");
    EXPECT_EQ(shortPassword.status, 400);
    EXPECT_EQ(shortPassword.message(), "Parola nouă trebuie să aibă minim 8 caractere.");
    // Refusing the short password did not use up the code, so the same code still resets with a
    // long enough password.
    EXPECT_TRUE(resetPassword(subscriber.email, code, "destul de lungă").success());
}

// Parameterised by a pair of slot name and expected save message. The slot name builds the get_,
// upload_ and delete_ action names.
class ImageSlotTest : public AuthTest, public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(ImageSlotTest, ImageIsStoredReturnedUnchangedAndDeleted)
{
    const auto &[slot, savedMessage] = GetParam();
    Subscriber subscriber = newSubscriber();
    const ApiResponse none = subscriber.api.get("auth.php", "get_" + slot);
    ASSERT_TRUE(none.success());
    // A slot with nothing saved answers success with null data, not an error.
    EXPECT_TRUE(none.data().is_null());

    // The image travels as base64 text and must come back as the same text, byte for byte.
    const ApiResponse saved = subscriber.api.post("auth.php", "upload_" + slot, {{"imagine", base64(tinyPng())}});
    ASSERT_TRUE(saved.success()) << saved.describe();
    EXPECT_EQ(saved.message(), savedMessage);
    EXPECT_EQ(subscriber.api.get("auth.php", "get_" + slot).data()["imagine"], base64(tinyPng()));

    const std::string other = slot == "semnatura" ? "stampila" : "semnatura";
    // Saving one slot must leave the other slot empty.
    EXPECT_TRUE(subscriber.api.get("auth.php", "get_" + other).data().is_null()) << "the other image stays empty";

    ASSERT_TRUE(subscriber.api.post("auth.php", "delete_" + slot, Json::object()).success());
    EXPECT_TRUE(subscriber.api.get("auth.php", "get_" + slot).data().is_null());
}

// Each instance is named after its slot through the name generator, giving the suffixes /semnatura
// and /stampila.
INSTANTIATE_TEST_SUITE_P(BothImages, ImageSlotTest,
                         ::testing::Values(std::pair<std::string, std::string>{"semnatura", "Semnătură salvată"},
                                           std::pair<std::string, std::string>{"stampila", "Ștampilă salvată"}),
                         [](const auto &info) { return info.param.first; });

TEST_F(AuthTest, TokensAndPasswordsNeverReachTheLog)
{
    Subscriber subscriber = newSubscriber();
    // The download is given the session token directly, so that request carries the token too.
    // Recovery and reset then put a code and a new password through the server before the log is
    // read.
    const std::int64_t document = testdata::uploadDocument(subscriber.api, "Jurnal", "continut");
    ASSERT_EQ(subscriber.api.download("documente_mele.php", document, subscriber.api.token()).status, 200);
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    ASSERT_TRUE(resetPassword(subscriber.email, code, "parola din jurnal").success());

    const std::string log = readFile(logFile());
    // The download entry must be present first, showing this is the log the server writes; only
    // then do the absence checks mean anything.
    EXPECT_NE(log.find("documente_mele.php action=download"), std::string::npos) << "the log does record requests";
    std::vector<std::string> secrets{subscriber.api.token(), subscriber.password, code, "parola din jurnal"};
    // On PostgreSQL the database password is one more secret that must stay out of the log.
    if (store().isPostgres())
        secrets.push_back(store().databasePassword());
    for (const std::string &secret : secrets)
        EXPECT_EQ(log.find(secret), std::string::npos) << "found a secret in the log: " << secret;
}

// A server whose sessions last one second.
class ShortSessionTest : public ::testing::Test {};

// Builds its own store and server processes instead of the suite's, because the session lifetime
// is fixed by an environment variable when the server starts.
TEST_F(ShortSessionTest, ExpiredSessionIsRefusedAndChangesNothing)
{
    SCRIVELA_SKIP_WITHOUT_BACKEND();
    TempFolder folder;
    const TestStore store(folder.path() / "data");
    // A few seconds of life: long enough for a login and a request on a loaded machine.
    constexpr int lifetimeSeconds = 3;
    // The fast hashing variable is shared by both servers and by account creation; only the first
    // server also gets the short session lifetime.
    const Environment fastHash{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};
    Environment shortLived = fastHash;
    shortLived["SCRIVELA_SESSION_TTL_SECONDS"] = std::to_string(lifetimeSeconds);
    const std::string email = "expira@exemplu.ro";
    std::vector<std::string> arguments{"create-account", "--email", email};
    const auto storage = store.arguments();
    // The storage arguments go right after the command name, giving create-account followed by the
    // storage arguments and then --email.
    arguments.insert(arguments.begin() + 1, storage.begin(), storage.end());
    const CommandResult account = runServerCommand(arguments, fastHash);
    ASSERT_EQ(account.exitCode, 0) << account.err;
    // The last line create-account prints is taken as the generated password.
    const Json credentials{{"email", email}, {"parola", account.outLines().back()}};
    {
        // The scope ends this short-lived server before the second server is started on the same
        // store.
        ServerProcess process({store.arguments(), folder.path() / "server.log", shortLived});
        ApiClient api(process.port());
        const ApiResponse logged = api.post("auth.php", "login", credentials);
        ASSERT_TRUE(logged.success()) << logged.describe();
        api.setToken(logged.data()["token"]);
        ASSERT_TRUE(api.get("clienti.php", "list").success());

        // Sleeping the lifetime plus 300 ms puts the session past its three seconds before the add
        // is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeSeconds * 1000 + 300));
        const ApiResponse refused = api.post("clienti.php", "add", {{"denumire", "Nu trebuie să apară"}});
        EXPECT_EQ(refused.status, 401);
        EXPECT_FALSE(refused.success());
        EXPECT_EQ(refused.message(), "Sesiunea a expirat sau nu este validă. Autentificați-vă din nou.");
    }
    // Looked at through a server with ordinary sessions, so no clock can race the check.
    ServerProcess process({store.arguments(), folder.path() / "server-after.log", fastHash});
    const ApiResponse again = ApiClient(process.port()).post("auth.php", "login", credentials);
    ASSERT_TRUE(again.success()) << again.describe();
    // An empty client list shows that the refused add wrote nothing.
    EXPECT_TRUE(ApiClient(process.port(), again.data()["token"]).list("clienti.php").empty());
}

TEST_F(AuthTest, SessionsEndAfterTwoWeeksWithoutUse)
{
    // One day is 86400 seconds, so 13 days is 1123200 seconds.
    constexpr long long day = 24 * 3600;
    Subscriber subscriber = newSubscriber();
    // Ages every session of this subscriber by moving folosita_la back by the given number of
    // seconds, directly in the store.
    const auto idleFor = [&subscriber](long long seconds) {
        store().execute("UPDATE sesiuni SET folosita_la = folosita_la - " + std::to_string(seconds) +
                        " WHERE abonat_id = " + std::to_string(subscriber.id));
    };
    idleFor(13 * day);
    ASSERT_TRUE(subscriber.api.get("clienti.php", "list").success()) << "thirteen days idle: still open";
    // Had that use not counted, this would make 26 days.
    idleFor(13 * day);
    ASSERT_TRUE(subscriber.api.get("clienti.php", "list").success()) << "each use starts the two weeks again";
    // Fifteen idle days after the last use is past two weeks, so the session is refused with 401.
    idleFor(15 * day);
    const ApiResponse refused = subscriber.api.get("clienti.php", "list");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.message(), "Sesiunea a expirat sau nu este validă. Autentificați-vă din nou.");
    EXPECT_TRUE(login(subscriber.email, subscriber.password).success()) << "a new login opens a new session";
}

TEST_F(AuthTest, ResetCodesAreKeyedWithTheServersSecret)
{
    // On PostgreSQL the key file is named by SCRIVELA_SECRET_FILE; otherwise it sits in the store
    // folder as secret.key.
    const std::filesystem::path keyFile = store().isPostgres()
                                              ? std::filesystem::path(std::getenv("SCRIVELA_SECRET_FILE"))
                                              : store().folder() / "secret.key";
    ASSERT_TRUE(std::filesystem::exists(keyFile));
    // The key file must have no group or others permission bits set.
    EXPECT_EQ(std::filesystem::status(keyFile).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    std::string keyHex = readFile(keyFile);
    // Trailing newlines are stripped, then the hex is read two digits at a time; for example,
    // "0aff\n" gives the bytes 0x0A and 0xFF.
    keyHex.erase(keyHex.find_last_not_of('\n') + 1);
    std::string key;
    // The i + 1 < size bound leaves out an odd trailing digit instead of reading past the end.
    for (std::size_t i = 0; i + 1 < keyHex.size(); i += 2)
        key += static_cast<char>(std::stoi(keyHex.substr(i, 2), nullptr, 16));

    Subscriber subscriber = newSubscriber();
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    const auto stored =
        store().query("SELECT cod_hash FROM coduri_resetare WHERE abonat_id = " + std::to_string(subscriber.id));
    ASSERT_EQ(stored.size(), 1u);
    // The stored hash is the HMAC of the mailed code under the server's key, so it cannot be
    // recomputed without that key.
    EXPECT_EQ(stored.front(), hmacSha256Hex(key, code));
    EXPECT_NE(stored.front(), sha256Hex(code)) << "an unkeyed hash of eight digits is reversed by trying them all";
}

// Requests from a stranger's address and from the owner's, as a reverse proxy names them.
class ResetFromTwoAddresses {
public:
    // Both clients reach the same server port and differ only in the X-Forwarded-For address they
    // send.
    explicit ResetFromTwoAddresses(int port) : stranger(port), owner(port)
    {
        stranger.setForwardedFor("203.0.113.7");
        owner.setForwardedFor("198.51.100.2");
    }

    ApiClient stranger;
    ApiClient owner;
};

// Whether the owner still gets a reset code after a stranger asked for codes for the account
// until refused: only when the server tells their addresses apart.
void expectOwnerStillGetsACode(bool addressesToldApart,
                               const std::function<std::vector<std::string>(const std::string &)> &codesFor,
                               const Subscriber &subscriber, int port)
{
    ResetFromTwoAddresses clients(port);
    for (int request = 0; request < 5; ++request)
        EXPECT_TRUE(clients.stranger.post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    EXPECT_EQ(codesFor(subscriber.email).size(), 3u) << "one address gets three codes an hour for an account";
    EXPECT_TRUE(clients.owner.post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    // The owner's request yields a fourth code only when the server counts each address
    // separately; otherwise the stranger's three have used up the limit.
    EXPECT_EQ(codesFor(subscriber.email).size(), addressesToldApart ? 4u : 3u);
}

TEST_F(AuthTest, WithoutATrustedProxyXForwardedForIsIgnored)
{
    const Subscriber subscriber = newSubscriber();
    // On the suite's default server the header is ignored, so both clients count as one address
    // and the owner gets no new code.
    expectOwnerStillGetsACode(false, resetCodesFor, subscriber, server().port());
}

// A server behind a reverse proxy on this machine: its X-Forwarded-For names the client.
class BehindProxyTest : public AuthTest {
public:
    static void SetUpTestSuite() { startSuiteServer({"--trusted-proxy", "127.0.0.1/32"}); }
};

TEST_F(BehindProxyTest, AStrangersResetRequestsDoNotUseUpTheOwners)
{
    const Subscriber subscriber = newSubscriber();
    expectOwnerStillGetsACode(true, resetCodesFor, subscriber, server().port());
    ResetFromTwoAddresses clients(server().port());
    const Json request{
        {"email", subscriber.email}, {"token", resetCodesFor(subscriber.email).back()}, {"parola_noua", "parola nouă"}};
    const ApiResponse reset = clients.owner.post("auth.php", "reset_password", request);
    EXPECT_TRUE(reset.success()) << reset.describe();
}

TEST_F(BehindProxyTest, AStrangersWrongCodesLockOutOnlyTheStranger)
{
    const Subscriber subscriber = newSubscriber();
    ResetFromTwoAddresses clients(server().port());
    ASSERT_TRUE(clients.owner.post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    const Json guess{{"email", subscriber.email}, {"token", wrong}, {"parola_noua", "parola ghicită"}};
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(clients.stranger.post("auth.php", "reset_password", guess).status, 400);
    EXPECT_EQ(clients.stranger.post("auth.php", "reset_password", guess).status, 429);
    // A connection that is not the proxy's may name the owner's address: it counts as itself.
    const std::string body = guess.dump();
    for (int attempt = 0; attempt < 5; ++attempt) {
        RawConnection spoofed(server().port(), "127.0.0.2");
        ASSERT_TRUE(spoofed.send("POST /scrivela/api/auth.php?action=reset_password HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "X-Forwarded-For: 198.51.100.2\r\nContent-Type: application/json\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body));
        // Only the status line is compared, its first 12 characters. A plain 400 rather than 429
        // shows these attempts are counted apart from the stranger's locked address.
        EXPECT_EQ(spoofed.receive(std::chrono::seconds(10)).substr(0, 12), "HTTP/1.1 400");
    }

    // None of the wrong attempts were counted against the owner's address, so the real code still
    // works from there.
    const ApiResponse reset = clients.owner.post(
        "auth.php", "reset_password", {{"email", subscriber.email}, {"token", code}, {"parola_noua", "parola mea"}});
    EXPECT_TRUE(reset.success()) << reset.describe();
    EXPECT_TRUE(login(subscriber.email, "parola mea").success());
}

TEST_F(AuthTest, TheProgramUsersRunRefusesTheCheapHashing)
{
    TempFolder folder;
    const std::vector<std::string> data{"--data", (folder.path() / "data").string()};
    const Environment cheap{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};
    // create-account, seed-demo and serve, run with the shipped binary and the fast hashing
    // variable set, must each exit with 1 and name the variable on stderr.
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"create-account", "--email", "sef@firma.ro"}, std::vector<std::string>{"seed-demo"},
          std::vector<std::string>{"serve", "--listen", "127.0.0.1:0"}}) {
        std::vector<std::string> arguments = command;
        // The data arguments go right after each command name.
        arguments.insert(arguments.begin() + 1, data.begin(), data.end());
        const CommandResult result = runServerCommand(arguments, cheap, shippedServerBinary());
        EXPECT_EQ(result.exitCode, 1) << command.front();
        EXPECT_NE(result.err.find("SCRIVELA_TEST_FAST_PWHASH"), std::string::npos) << result.err;
        // The missing scrivela.db shows the refusal happens before the store is created.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "data" / "scrivela.db")) << command.front();
    }
}

TEST_F(AuthTest, AServerKeyOthersCanReadIsRefused)
{
    TempFolder folder;
    const auto data = folder.path() / "data";
    // create-account first sets up the data folder with a working key.
    ASSERT_EQ(
        runServerCommand({"create-account", "--data", data.string(), "--email", "sef@firma.ro"}, testEnvironment())
            .exitCode,
        0);
    const auto key = data / "secret.key";
    {
        // The key is rewritten with 64 hex characters, so the file's content is well formed and
        // only its permissions are at issue.
        std::ofstream file(key);
        file << std::string(64, 'a') << "\n";
    }
    // Owner read and write plus group read: group read is the only bit beyond the owner's.
    std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read);
    const CommandResult refused =
        runServerCommand({"serve", "--data", data.string(), "--listen", "127.0.0.1:0"}, testEnvironment());
    EXPECT_EQ(refused.exitCode, 1);
    // The error must contain the chmod 600 hint for fixing the file's permissions.
    EXPECT_NE(refused.err.find("chmod 600"), std::string::npos) << refused.err;
}

} // namespace
