// Real e-mail: messages leave through a real SMTP server on loopback (smtp_sink.py on aiosmtpd),
// on both backends; what the sink's own parser reads back is what a mail reader would show.

#include "own_store_fixture.h"
#include "smtp_sink.h"

#include <fstream>
#include <future>
#include <regex>
#include <set>

namespace {

// Each test gets a fresh SMTP sink inside its own folder, so tests do not share a sink.
class MailTest : public OwnStoreTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because it may skip the test when no backend is available.
        // Returning then leaves m_sink null, so sink() must not be called in a skipped test.
        OwnStoreTest::SetUp();
        if (IsSkipped())
            return;
        m_sink = std::make_unique<SmtpSink>(folder() / "sink");
    }

    [[nodiscard]] const SmtpSink &sink() const { return *m_sink; }
    // These options are passed to daily or to serve. The URL points delivery at the sink, and the
    // sender given here is the one the tests expect in both the envelope and the From header.
    [[nodiscard]] std::vector<std::string> mailOptions() const
    {
        return {"--smtp", sink().url(), "--mail-from", "contracte@scrivela.ro"};
    }

    // A contract of `api` that ends on 31 March 2025 (its 7-day reminder falls on the 24th).
    static void endingContract(const ApiClient &api, const std::string &number)
    {
        // Each call adds a new client, so many calls give many contracts whose clients share one
        // name. The end on 31 March leaves 7 days on 24 March, 6 on 25 March and 5 on 26 March,
        // which the subjects in these tests count.
        api.create("contracte.php", "add",
                   {{"client_id", testdata::addClient(api, "Țesătoria Șincai SRL")},
                    {"numar_contract", number},
                    {"titlu", "Întreținere"},
                    {"data_inceput", "2025-01-01"},
                    {"data_sfarsit", "2025-03-31"},
                    {"status", "activ"}});
    }

    // Reads the whole log afresh on every call, so a failure message shows what the server had
    // written by then.
    [[nodiscard]] std::string logText() const
    {
        std::ifstream in(serverLog());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::unique_ptr<SmtpSink> m_sink;
};

TEST_F(MailTest, AReminderArrivesWithItsHeadersAndRomanianText)
{
    const ApiClient api = subscriber("birou@firma.ro");
    endingContract(api, "CTR-12");
    // 24 March is 31 March minus 7, the day the 7-day reminder falls due.
    const CommandResult run = daily("2025-03-24", mailOptions());
    // The run's summary reports delivered and undelivered counts; both out and err are printed on
    // failure.
    EXPECT_NE(run.out.find("E-mail livrat: 1, nelivrat: 0"), std::string::npos) << run.out << run.err;

    const std::vector<nlohmann::json> received = sink().messages();
    ASSERT_EQ(received.size(), 1u);
    const nlohmann::json &message = received[0];
    EXPECT_EQ(message["mail_from"], "contracte@scrivela.ro");
    EXPECT_EQ(message["rcpt_tos"], nlohmann::json::array({"birou@firma.ro"}));
    EXPECT_EQ(message["subject"], "Contractul CTR-12 expiră în 7 zile");
    // The decoded subject has non-ASCII letters, so on the wire it must be an RFC 2047 base64
    // encoded word. The raw headers show that form, while the parsed field shows the decoded text.
    EXPECT_NE(message["raw_headers"].get<std::string>().find("Subject: =?UTF-8?B?"), std::string::npos)
        << "the subject travels encoded";
    EXPECT_EQ(message["charset"], "utf-8");
    const std::string text = message["text"];
    EXPECT_NE(text.find("Bună ziua"), std::string::npos) << text;
    EXPECT_NE(text.find("încheiat cu Țesătoria Șincai SRL, expiră pe 31.03.2025, peste 7 zile"), std::string::npos)
        << text;
    const nlohmann::json &headers = message["headers"];
    EXPECT_EQ(headers["To"], "birou@firma.ro");
    EXPECT_EQ(headers["From"], "contracte@scrivela.ro");
    EXPECT_EQ(headers["MIME-Version"], "1.0");
    // The Message-ID must be 32 lowercase hex digits followed by the sender's domain.
    EXPECT_TRUE(std::regex_match(headers["Message-ID"].get<std::string>(), std::regex("<[0-9a-f]{32}@scrivela\\.ro>")))
        << headers["Message-ID"];
    // An RFC 5322 date: weekday, two-digit day, month abbreviation, year, time and a signed
    // four-digit zone offset.
    EXPECT_TRUE(std::regex_match(headers["Date"].get<std::string>(),
                                 std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{2} [A-Z][a-z]{2} \\d{4} "
                                            "\\d{2}:\\d{2}:\\d{2} [+-]\\d{4}")))
        << headers["Date"];
    // The outbox table keeps only what is still to be sent.
    EXPECT_TRUE(store().query("SELECT id FROM mesaje_iesire").empty()) << "a delivered message leaves the outbox";
}

TEST_F(MailTest, ServeDeliversAPasswordResetWithoutTheRequestWaitingForIt)
{
    // Replaces the server SetUp started without mail options.
    startServer(mailOptions());
    EXPECT_NE(logText().find("E-mail prin SMTP " + sink().url() + ", expeditor contracte@scrivela.ro"),
              std::string::npos)
        << logText();
    const ApiClient api = subscriber("parola@firma.ro");
    ASSERT_TRUE(api.post("auth.php", "recover_password", {{"email", "parola@firma.ro"}}).success());
    // The reset request returns before delivery, so the test polls the sink instead of expecting
    // the message at once.
    ASSERT_TRUE(eventually([this] { return !sink().messages().empty(); })) << logText();
    const nlohmann::json message = sink().messages().at(0);
    EXPECT_EQ(message["rcpt_tos"], nlohmann::json::array({"parola@firma.ro"}));
    EXPECT_EQ(message["subject"], "Cod de resetare a parolei Scrivela");
    // The reset code differs each time, so only the presence of a non-blank code after the label
    // is checked.
    EXPECT_TRUE(std::regex_search(message["text"].get<std::string>(), std::regex("Cod de resetare: \\S+")))
        << message["text"];
    EXPECT_NE(message["text"].get<std::string>().find("Ați cerut resetarea parolei"), std::string::npos);
}

TEST_F(MailTest, WithoutConfigurationMessagesWaitAndServeSaysSo)
{
    // The server SetUp started had no mail options, so its log must already say that mail is not
    // configured.
    EXPECT_NE(logText().find("E-mailul nu este configurat"), std::string::npos) << logText();
    const ApiClient api = subscriber("asteapta@firma.ro");
    endingContract(api, "W-1");
    const CommandResult run = daily("2025-03-24");
    EXPECT_NE(run.out.find("E-mailul nu este configurat"), std::string::npos) << run.out;
    EXPECT_TRUE(sink().messages().empty());
    // The undelivered reminder stays as one regular file in the store's outbox folder; other kinds
    // of entry there are not counted.
    std::size_t waiting = 0;
    for (const auto &entry : std::filesystem::directory_iterator(store().outbox()))
        waiting += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(waiting, 1u);
}

TEST_F(MailTest, ARefusedDeliveryIsKeptWithItsReasonAndRetriedLater)
{
    const ApiClient api = subscriber("refuz@firma.ro");
    endingContract(api, "R-1");
    sink().setRefusing(true);
    const CommandResult refused = daily("2025-03-24", mailOptions());
    EXPECT_NE(refused.out.find("E-mail livrat: 0, nelivrat: 1"), std::string::npos) << refused.out << refused.err;
    // The recipient's address must not appear in the run's error output.
    EXPECT_EQ(refused.err.find("refuz@firma.ro"), std::string::npos) << "the log names no recipient";

    const std::vector<std::string> reason = store().query("SELECT eroare FROM mesaje_iesire");
    ASSERT_EQ(reason.size(), 1u);
    // The stored reason must carry the reply code 550. The attempt count is 1, and the next
    // attempt is set after the row's creation time.
    EXPECT_NE(reason[0].find("550"), std::string::npos) << reason[0];
    EXPECT_EQ(store().query("SELECT incercari FROM mesaje_iesire"), std::vector<std::string>{"1"});
    EXPECT_EQ(store().query("SELECT COUNT(*) FROM mesaje_iesire WHERE urmatoarea_incercare > creat_la"),
              std::vector<std::string>{"1"})
        << "the next attempt waits";

    sink().setRefusing(false);
    daily("2025-03-25", mailOptions());
    // This run is a day later but still inside the pause, so nothing is tried even though the sink
    // now accepts.
    EXPECT_TRUE(sink().messages().empty()) << "not before its pause has passed";
    // As if the pause had passed.
    store().execute("UPDATE mesaje_iesire SET urmatoarea_incercare = 0");
    // A second run on 25 March. The reminder is not queued again, so the sink ends up with only
    // the retried message.
    const CommandResult retried = daily("2025-03-25", mailOptions());
    EXPECT_NE(retried.out.find("E-mail livrat: 1, nelivrat: 0"), std::string::npos) << retried.out << retried.err;
    ASSERT_EQ(sink().messages().size(), 1u);
    EXPECT_EQ(sink().messages()[0]["subject"], "Contractul R-1 expiră în 7 zile");
    EXPECT_TRUE(store().query("SELECT id FROM mesaje_iesire").empty());
}

TEST_F(MailTest, AReminderWhoseMessageCannotBeQueuedStaysDue)
{
    const ApiClient api = subscriber("coada@firma.ro");
    endingContract(api, "Q-7");
    // For one run the outbox table takes no message: on PostgreSQL the connection breaks at that
    // moment, as when the database goes away between two statements; SQLite refuses the row.
    store().execute(store().isPostgres()
                        ? "CREATE FUNCTION refuza() RETURNS trigger AS $$ BEGIN PERFORM "
                          "pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$ LANGUAGE plpgsql; "
                          "CREATE TRIGGER refuza BEFORE INSERT ON mesaje_iesire FOR EACH ROW EXECUTE FUNCTION refuza()"
                        : "CREATE TRIGGER refuza BEFORE INSERT ON mesaje_iesire BEGIN SELECT RAISE(ABORT, 'coada "
                          "plina'); END");
    // daily() would record a failure for the non-zero exit this run is expected to have. So the
    // command is built from dailyArguments, whose first element is the binary path, and run
    // directly.
    std::vector<std::string> arguments = dailyArguments("2025-03-24");
    arguments.erase(arguments.begin()); // the program itself
    const std::vector<std::string> mail = mailOptions();
    arguments.insert(arguments.end(), mail.begin(), mail.end());
    const CommandResult failed = runServerCommand(arguments, environment());
    EXPECT_NE(failed.exitCode, 0) << "a run that could not queue its messages says so";
    // The reminder must stay unmarked in remindere_trimise so that a later run still treats it as
    // due.
    EXPECT_TRUE(store().query("SELECT contract_id FROM remindere_trimise").empty())
        << "no reminder counts as sent without its message";

    store().execute(store().isPostgres() ? "DROP TRIGGER refuza ON mesaje_iesire; DROP FUNCTION refuza()"
                                         : "DROP TRIGGER refuza");
    // The first run after the trigger is gone comes a day late and sends the reminder with 6 days
    // left; the run after it must add nothing.
    daily("2025-03-25", mailOptions());
    daily("2025-03-26", mailOptions());
    ASSERT_EQ(sink().messages().size(), 1u) << "the next run sends it, once";
    EXPECT_EQ(sink().messages()[0]["subject"], "Contractul Q-7 expiră în 6 zile");
}

TEST_F(MailTest, TwoProcessesSendEachMessageOnce)
{
    const ApiClient api = subscriber("multe@firma.ro");
    constexpr int count = 25;
    for (int i = 0; i < count; ++i)
        endingContract(api, "M-" + std::to_string(i));
    // The other run goes on a separate thread and overlaps with the one below, both on 24 March
    // against one store.
    auto other = std::async(std::launch::async, [this] { return daily("2025-03-24", mailOptions()); });
    daily("2025-03-24", mailOptions());
    other.get();
    // What one process queued and the other had not yet claimed is delivered by a later pass.
    daily("2025-03-25", mailOptions());
    // The multiset keeps duplicates, so a message sent twice gives its subject a count of 2. All
    // subjects still say 7 days, though the later pass runs on 25 March: a message keeps the text
    // it was queued with.
    std::multiset<std::string> subjects;
    for (const nlohmann::json &message : sink().messages())
        subjects.insert(message["subject"].get<std::string>());
    // The total equals count and each subject appears once, so no message is missing and none went
    // twice.
    EXPECT_EQ(subjects.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(subjects.count("Contractul M-" + std::to_string(i) + " expiră în 7 zile"), 1u) << i;
}

} // namespace
