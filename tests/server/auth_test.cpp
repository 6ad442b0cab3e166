// auth.php: login, the password operations, the signature and stamp images, and what the
// server's log may contain.

#include "server_fixture.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

class AuthTest : public ServerTest {
protected:
    static std::vector<std::filesystem::path> outboxMessages()
    {
        std::vector<std::filesystem::path> files;
        const auto outbox = store().outbox();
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
        std::sort(files.begin(), files.end());
        std::vector<std::string> codes;
        static const std::regex code(R"(Cod de resetare: (\d{8}))");
        for (const auto &file : files) {
            const std::string message = readFile(file);
            std::smatch match;
            if (message.find("Către: " + email + "\n") != std::string::npos && std::regex_search(message, match, code))
                codes.push_back(match[1]);
        }
        return codes;
    }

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
    ASSERT_EQ(password.size(), 16u);

    const ApiResponse response = login(email, password);
    ASSERT_TRUE(response.success()) << response.describe();
    EXPECT_EQ(response.status, 200);
    const Json data = response.data();
    EXPECT_TRUE(std::regex_match(data["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(data["parola_default"], true);
    const Json &abonat = data["abonat"];
    for (const char *key : {"id", "email", "cif", "denumire", "adresa", "cnp_contact", "nume_contact",
                            "telefon_contact", "email_contact", "is_superadmin"})
        EXPECT_TRUE(abonat.contains(key)) << key;
    EXPECT_TRUE(abonat["id"].is_number_integer());
    EXPECT_EQ(abonat["email"], email);
    EXPECT_EQ(abonat["denumire"], "SC Firma Nouă SRL");
    EXPECT_EQ(abonat["cif"], "");
    EXPECT_TRUE(abonat["adresa"].is_null());
    EXPECT_EQ(abonat["is_superadmin"], false);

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
    const Case cases[] = {
        {"wrong password", email, password + "x"},
        {"unknown e-mail", uniqueEmail("nimeni"), password},
        {"password in other case", email,
         [&] {
             std::string upper = password;
             std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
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
    EXPECT_TRUE(login(email, password).success());
}

TEST_F(AuthTest, RepeatedFailuresLockTheAccountOut)
{
    const std::string email = uniqueEmail();
    const std::string password = createAccount(email);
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

    EXPECT_TRUE(subscriber.api.get("clienti.php", "list").success()) << "the session that changed it stays open";
    EXPECT_EQ(otherSession.get("clienti.php", "list").status, 401);
    EXPECT_EQ(login(subscriber.email, subscriber.password).status, 401);
    const ApiResponse fresh = login(subscriber.email, "o parolă nouă");
    ASSERT_TRUE(fresh.success());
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
    ASSERT_EQ(codes.size(), 1u);

    const ApiResponse reset = resetPassword(subscriber.email, codes.front(), "parola resetată");
    ASSERT_TRUE(reset.success()) << reset.describe();
    EXPECT_EQ(subscriber.api.get("clienti.php", "list").status, 401) << "sessions opened with the old password end";
    const ApiResponse logged = login(subscriber.email, "parola resetată");
    ASSERT_TRUE(logged.success());
    EXPECT_EQ(logged.data()["parola_default"], false);
    EXPECT_EQ(login(subscriber.email, subscriber.password).status, 401);

    const ApiResponse again = resetPassword(subscriber.email, codes.front(), "a treia parolă");
    EXPECT_FALSE(again.success());
    EXPECT_EQ(again.message(), "Codul de resetare este invalid sau a expirat.");
    EXPECT_TRUE(login(subscriber.email, "parola resetată").success());
}

TEST_F(AuthTest, PasswordRecoveryAnswersAlikeForAnAddressWithoutAccount)
{
    Subscriber subscriber = newSubscriber();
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
    const auto passwordOf = [](int request) { return "parola nouă " + std::to_string(request); };
    std::array<bool, 4> succeeded{};
    std::vector<std::thread> requests;
    for (int request = 0; request < static_cast<int>(succeeded.size()); ++request)
        requests.emplace_back([&, request] {
            succeeded[request] = resetPassword(subscriber.email, code, passwordOf(request)).success();
        });
    for (std::thread &thread : requests)
        thread.join();
    EXPECT_EQ(std::count(succeeded.begin(), succeeded.end(), true), 1);
    for (int request = 0; request < static_cast<int>(succeeded.size()); ++request)
        EXPECT_EQ(login(subscriber.email, passwordOf(request)).success(), succeeded[request]) << "request " << request;
}

TEST_F(AuthTest, ResetCodeStopsWorkingAfterTooManyWrongAttempts)
{
    Subscriber subscriber = newSubscriber();
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ApiResponse response = resetPassword(subscriber.email, wrong, "parola noua 123");
        EXPECT_FALSE(response.success());
    }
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
    EXPECT_TRUE(resetPassword(subscriber.email, code, "destul de lungă").success());
}

class ImageSlotTest : public AuthTest, public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(ImageSlotTest, ImageIsStoredReturnedUnchangedAndDeleted)
{
    const auto &[slot, savedMessage] = GetParam();
    Subscriber subscriber = newSubscriber();
    const ApiResponse none = subscriber.api.get("auth.php", "get_" + slot);
    ASSERT_TRUE(none.success());
    EXPECT_TRUE(none.data().is_null());

    const ApiResponse saved = subscriber.api.post("auth.php", "upload_" + slot, {{"imagine", base64(tinyPng())}});
    ASSERT_TRUE(saved.success()) << saved.describe();
    EXPECT_EQ(saved.message(), savedMessage);
    EXPECT_EQ(subscriber.api.get("auth.php", "get_" + slot).data()["imagine"], base64(tinyPng()));

    const std::string other = slot == "semnatura" ? "stampila" : "semnatura";
    EXPECT_TRUE(subscriber.api.get("auth.php", "get_" + other).data().is_null()) << "the other image stays empty";

    ASSERT_TRUE(subscriber.api.post("auth.php", "delete_" + slot, Json::object()).success());
    EXPECT_TRUE(subscriber.api.get("auth.php", "get_" + slot).data().is_null());
}

INSTANTIATE_TEST_SUITE_P(BothImages, ImageSlotTest,
                         ::testing::Values(std::pair<std::string, std::string>{"semnatura", "Semnătură salvată"},
                                           std::pair<std::string, std::string>{"stampila", "Ștampilă salvată"}),
                         [](const auto &info) { return info.param.first; });

TEST_F(AuthTest, TokensAndPasswordsNeverReachTheLog)
{
    Subscriber subscriber = newSubscriber();
    const std::int64_t document = testdata::uploadDocument(subscriber.api, "Jurnal", "continut");
    ASSERT_EQ(subscriber.api.download("documente_mele.php", document, subscriber.api.token()).status, 200);
    ASSERT_TRUE(anonymous().post("auth.php", "recover_password", {{"email", subscriber.email}}).success());
    const std::string code = resetCodesFor(subscriber.email).at(0);
    ASSERT_TRUE(resetPassword(subscriber.email, code, "parola din jurnal").success());

    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("documente_mele.php action=download"), std::string::npos) << "the log does record requests";
    std::vector<std::string> secrets{subscriber.api.token(), subscriber.password, code, "parola din jurnal"};
    if (store().isPostgres())
        secrets.push_back(store().databasePassword());
    for (const std::string &secret : secrets)
        EXPECT_EQ(log.find(secret), std::string::npos) << "found a secret in the log: " << secret;
}

// A server whose sessions last one second.
class ShortSessionTest : public ::testing::Test {};

TEST_F(ShortSessionTest, ExpiredSessionIsRefusedAndChangesNothing)
{
    SCRIVELA_SKIP_WITHOUT_BACKEND();
    TempFolder folder;
    const TestStore store(folder.path() / "data");
    // A few seconds of life: long enough for a login and a request on a loaded machine.
    constexpr int lifetimeSeconds = 3;
    const Environment fastHash{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};
    Environment shortLived = fastHash;
    shortLived["SCRIVELA_SESSION_TTL_SECONDS"] = std::to_string(lifetimeSeconds);
    const std::string email = "expira@exemplu.ro";
    std::vector<std::string> arguments{"create-account", "--email", email};
    const auto storage = store.arguments();
    arguments.insert(arguments.begin() + 1, storage.begin(), storage.end());
    const CommandResult account = runServerCommand(arguments, fastHash);
    ASSERT_EQ(account.exitCode, 0) << account.err;
    const Json credentials{{"email", email}, {"parola", account.outLines().back()}};
    {
        ServerProcess process({store.arguments(), folder.path() / "server.log", shortLived});
        ApiClient api(process.port());
        const ApiResponse logged = api.post("auth.php", "login", credentials);
        ASSERT_TRUE(logged.success()) << logged.describe();
        api.setToken(logged.data()["token"]);
        ASSERT_TRUE(api.get("clienti.php", "list").success());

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
    EXPECT_TRUE(ApiClient(process.port(), again.data()["token"]).list("clienti.php").empty());
}

} // namespace
