// The month's work the server does by itself (scrivela-server daily, and serve at start and
// after each midnight): the copies of monthly contracts and the expiry reminders, on both
// backends, with the day chosen by the test.

#include "background_process.h"
#include "own_store_fixture.h"

#include <signal.h>

#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

// A contract's start and optional end; a missing end is sent and compared as JSON null.
struct Dates {
    std::string start;
    std::optional<std::string> end;
};

// Every test here works as one subscriber with one client. Contracts are made through the API, and
// copies are found again by their regenerat_din_id.
class MonthlyWorkTest : public OwnStoreTest {
protected:
    void SetUp() override
    {
        OwnStoreTest::SetUp();
        // Returning on a skip leaves m_api null, so api() must not be used in a skipped test.
        if (IsSkipped())
            return;
        m_api = std::make_unique<ApiClient>(subscriber("firma@firma.ro"));
        m_client = testdata::addClient(*m_api, "Beta Servicii SRL");
    }

    [[nodiscard]] const ApiClient &api() const { return *m_api; }
    [[nodiscard]] std::int64_t client() const { return m_client; }

    // A monthly contract that regenerates, active, for the month of its start unless `period`
    // says otherwise; `changes` overrides any field.
    std::int64_t monthly(const std::string &number, const Dates &dates, const Json &changes = Json::object()) const
    {
        // The contract is active, monthly and regenerating, so it is due unless changes turn one
        // of these conditions off. The other fields are the ones a copy is checked to carry over.
        Json body{{"client_id", m_client},
                  {"numar_contract", number},
                  {"titlu", "Mentenanță lunară"},
                  {"data_inregistrare", dates.start},
                  {"data_inceput", dates.start},
                  {"data_sfarsit", dates.end ? Json(*dates.end) : Json()},
                  {"tip_periodicitate", "lunar"},
                  {"regenerare_automata", true},
                  {"valoare_totala", 1250.5},
                  {"moneda", "EUR"},
                  {"observatii", "Plata la 15 zile"},
                  {"status", "activ"},
                  {"aplica_semnatura", true}};
        // update replaces each top-level key that changes names and adds any others, so one call
        // can switch off a single condition.
        body.update(changes);
        return api().create("contracte.php", "add", body);
    }

    [[nodiscard]] Json contracts() const { return api().list("contracte.php"); }

    // The copies the server made of `source`.
    [[nodiscard]] std::vector<Json> copiesOf(std::int64_t source) const
    {
        // Only direct copies count: a copy of a copy names its own source, not the original.
        std::vector<Json> copies;
        for (const Json &contract : contracts())
            if (contract["regenerat_din_id"] == source)
                copies.push_back(contract);
        return copies;
    }

    // Module ids in the order the get_module response lists them, used to check that a copy kept
    // its source's order.
    [[nodiscard]] std::vector<std::int64_t> moduleOrder(std::int64_t contract) const
    {
        std::vector<std::int64_t> order;
        for (const Json &module :
             api().get("contracte.php", "get_module", {{"contract_id", std::to_string(contract)}}).data())
            order.push_back(module["modul_id"].get<std::int64_t>());
        return order;
    }

    [[nodiscard]] std::size_t copyCount() const
    {
        // Counts the rows of regenerari in the test's own store, across every subscriber in it.
        return std::stoul(store().query("SELECT COUNT(*) FROM regenerari").at(0));
    }

    // Every source in `sources` has exactly one copy, and nothing else was copied.
    void expectOneCopyEach(const std::vector<std::int64_t> &sources) const
    {
        // Counts copies per source. The size check catches copies of contracts not in sources.
        // copies[source] inserts a zero for a source without copies, which the per-source check
        // then reports.
        std::map<std::int64_t, int> copies;
        for (const Json &contract : contracts())
            if (!contract["regenerat_din_id"].is_null())
                ++copies[contract["regenerat_din_id"].get<std::int64_t>()];
        EXPECT_EQ(copies.size(), sources.size());
        for (const std::int64_t source : sources)
            EXPECT_EQ(copies[source], 1) << "source " << source;
    }

    // `count` contracts due on 1 February 2025.
    std::vector<std::int64_t> dueContracts(int count) const
    {
        // Each contract runs from 10 January to 31 January, so a run on 1 February has one copy to
        // make for each.
        std::vector<std::int64_t> sources;
        for (int i = 0; i < count; ++i)
            sources.push_back(monthly("L-" + std::to_string(i), {"2025-01-10", "2025-01-31"}));
        return sources;
    }

private:
    std::unique_ptr<ApiClient> m_api;
    std::int64_t m_client = 0;
};

TEST_F(MonthlyWorkTest, TheFirstOfTheMonthCopiesWhatIsDueByTheDuplicateRules)
{
    const std::int64_t category = testdata::addCategory(api());
    // A start on 31 January makes the copy roll over past February's 28 days.
    const std::int64_t source = monthly("CTR-007", {"2025-01-31", "2025-02-28"}, {{"categorie_id", category}});
    const std::int64_t first = testdata::addModule(api(), "module.php", "Obiectul contractului");
    const std::int64_t second = testdata::addModule(api(), "module.php", "Prețul");
    const std::int64_t third = testdata::addModule(api(), "module.php", "Durata");
    // The modules are saved out of creation order, third first, so the copy can only match if
    // ordine is carried over.
    ASSERT_TRUE(api()
                    .post("contracte.php", "set_module",
                          {{"contract_id", source},
                           {"module",
                            {{{"modul_id", third}, {"ordine", 0}},
                             {{"modul_id", first}, {"ordine", 1}},
                             {{"modul_id", second}, {"ordine", 2}}}}})
                    .success());
    // None of these is due: the rule names each condition.
    monthly("NU-1", {"2025-01-15"}, {{"regenerare_automata", false}});
    monthly("NU-2", {"2025-01-15"}, {{"status", "draft"}});
    monthly("NU-3", {"2025-01-15"}, {{"status", "suspendat"}});
    monthly("NU-4", {"2025-01-15"}, {{"tip_periodicitate", "anual"}});
    // This contract starts in February, so the end of January does not make it due.
    monthly("NU-5", {"2025-02-03"});
    // Its regeneration month and year already say February 2025.
    monthly("NU-6", {"2025-01-15"}, {{"luna_regenerare", 2}, {"an_regenerare", 2025}});

    // On the last day of January nothing is copied yet.
    daily("2025-01-31");
    EXPECT_EQ(copyCount(), 0u) << "January has not ended yet";

    const CommandResult run = daily("2025-02-01");
    // The run's summary counts the copies it made.
    EXPECT_NE(run.out.find("contracte regenerate 1"), std::string::npos) << run.out;
    const std::vector<Json> copies = copiesOf(source);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copyCount(), 1u);
    const Json &copy = copies.front();
    // The trailing 007 is read as 7, and the copy gets 8 without leading zeros; the prefix is
    // kept.
    EXPECT_EQ(copy["numar_contract"], "CTR-8");
    EXPECT_EQ(copy["regenerat_din_numar"], "CTR-007");
    EXPECT_EQ(copy["data_inregistrare"], "2025-02-01");
    // 31 January plus a month is 31 February, which in 2025 runs 3 days over into 3 March. The
    // end, 28 February, moves plainly to 28 March, and the period is the month of the new start.
    EXPECT_EQ(copy["data_inceput"], "2025-03-03") << "31 January rolls over into March";
    EXPECT_EQ(copy["data_sfarsit"], "2025-03-28");
    EXPECT_EQ(copy["luna_regenerare"], 3);
    EXPECT_EQ(copy["an_regenerare"], 2025);
    // The copy begins as an unsigned draft whatever the source was; the fields below are carried
    // over unchanged.
    EXPECT_EQ(copy["status"], "draft");
    EXPECT_EQ(copy["aplica_semnatura"], false);
    EXPECT_EQ(copy["regenerare_automata"], true);
    EXPECT_EQ(copy["tip_periodicitate"], "lunar");
    EXPECT_EQ(copy["client_id"], client());
    EXPECT_EQ(copy["categorie_id"], category);
    EXPECT_EQ(copy["titlu"], "Mentenanță lunară");
    EXPECT_EQ(copy["valoare_totala"], 1250.5);
    EXPECT_EQ(copy["moneda"], "EUR");
    EXPECT_EQ(copy["observatii"], "Plata la 15 zile");
    EXPECT_EQ(moduleOrder(copy["id"].get<std::int64_t>()), (std::vector<std::int64_t>{third, first, second}));
}

TEST_F(MonthlyWorkTest, DatesRollOverAsTheDuplicateDialogMovesThem)
{
    // Each row holds a source's dates, the dates its copy must get and the month the copy must
    // name.
    struct Row {
        Dates source;
        Dates copy;
        int period;
    };
    // 29 January plus a month is 29 February, which 2025 lacks, so the copy starts 1 March and a
    // missing end stays missing. An end of 31 December moves into January 2026. An end of 31
    // January becomes 3 March by the same overflow as a start.
    const std::vector<Row> rows{
        {{"2025-01-31", "2025-02-28"}, {"2025-03-03", "2025-03-28"}, 3},
        {{"2025-01-29", std::nullopt}, {"2025-03-01", std::nullopt}, 3},
        {{"2025-01-28", "2025-12-31"}, {"2025-02-28", "2026-01-31"}, 2},
        {{"2025-01-01", "2025-01-31"}, {"2025-02-01", "2025-03-03"}, 2},
    };
    std::vector<std::int64_t> sources;
    for (std::size_t i = 0; i < rows.size(); ++i)
        sources.push_back(monthly("R-" + std::to_string(i), rows[i].source));
    daily("2025-02-01");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Failures name the row by its source's start.
        SCOPED_TRACE(rows[i].source.start);
        const std::vector<Json> copies = copiesOf(sources[i]);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0]["data_inceput"], rows[i].copy.start);
        EXPECT_EQ(copies[0]["data_sfarsit"], rows[i].copy.end ? Json(*rows[i].copy.end) : Json());
        // The period follows the new start's month: 3 for copies starting in March, 2 for those
        // starting in February.
        EXPECT_EQ(copies[0]["luna_regenerare"], rows[i].period);
    }
}

TEST_F(MonthlyWorkTest, TheChainGoesOnFromTheNewestCopyOnly)
{
    const std::int64_t source = monthly("5", {"2025-01-15", "2025-02-14"});
    // The February copy is made as a draft.
    daily("2025-02-01");
    std::vector<Json> copies = copiesOf(source);
    ASSERT_EQ(copies.size(), 1u);
    const std::int64_t february = copies[0]["id"];

    // A draft copy is not itself a source.
    daily("2025-03-01");
    EXPECT_TRUE(copiesOf(february).empty()) << "a draft copy does not go on";

    // The whole record as listed goes back with only the status changed.
    Json activated = copies[0];
    activated["status"] = "activ";
    ASSERT_TRUE(api().post("contracte.php", "update", activated).success());
    // Runs after the first of the month still copy the now-active copy, and two such runs make
    // only one copy.
    daily("2025-03-02");
    daily("2025-03-03");
    const std::vector<Json> march = copiesOf(february);
    ASSERT_EQ(march.size(), 1u);
    // Numbers go on along the chain, and the activated copy's own dates move by one month.
    EXPECT_EQ(march[0]["numar_contract"], "7");
    EXPECT_EQ(march[0]["data_inceput"], "2025-03-15");
    EXPECT_EQ(march[0]["data_sfarsit"], "2025-04-14");
    EXPECT_EQ(copiesOf(source).size(), 1u) << "the older contract is never copied again";

    // A copy the user deletes is not made again.
    ASSERT_TRUE(api().post("contracte.php", "delete", {{"id", march[0]["id"]}}).success());
    // The deleted copy came from the February copy; a later run does not make it again.
    daily("2025-03-04");
    EXPECT_TRUE(copiesOf(february).empty());
}

TEST_F(MonthlyWorkTest, TwoProcessesAtOnceMakeOneCopyOfEachSource)
{
    const std::vector<std::int64_t> sources = dueContracts(30);
    // The other run goes on a separate thread at the same time as the one below, on the same day
    // and store.
    auto other = std::async(std::launch::async, [this] { return daily("2025-02-01"); });
    const CommandResult mine = daily("2025-02-01");
    const CommandResult theirs = other.get();
    EXPECT_EQ(mine.exitCode, 0) << mine.err;
    EXPECT_EQ(theirs.exitCode, 0) << theirs.err;
    // Each source is copied once, whichever process made the copy.
    expectOneCopyEach(sources);
}

TEST_F(MonthlyWorkTest, ARunKilledHalfWayIsFinishedByTheNextWithoutDoubles)
{
    // The kill comes once the first copy is recorded; how many of the eighty are done by then
    // varies.
    const std::vector<std::int64_t> sources = dueContracts(80);
    {
        // The end of the block destroys the process handle before the next run starts.
        BackgroundProcess run(dailyArguments("2025-02-01"), environment(), folder() / "killed.out",
                              folder() / "killed.err");
        EXPECT_TRUE(eventually([this] { return copyCount() > 0; }));
        // SIGKILL cannot be caught, so the run stops at whatever point it reached.
        run.stop(SIGKILL);
    }
    // The same day again: what the killed run copied is not copied twice, and the rest is
    // finished.
    daily("2025-02-01");
    expectOneCopyEach(sources);
}

TEST_F(MonthlyWorkTest, AServerDownForThreeMonthsCatchesUpOnceForTheCurrentMonth)
{
    const std::int64_t source = monthly("9", {"2025-01-15", "2025-02-14"});
    // This run gives the store a remembered day from which the missed months can be counted.
    daily("2025-01-20");
    // Down from 21 January to 10 April: February, March and April began unseen.
    const CommandResult back = daily("2025-04-10");
    // One catch-up copy is reported, and the error output names its source.
    EXPECT_NE(back.out.find("(recuperate 1)"), std::string::npos) << back.out;
    EXPECT_NE(back.err.find("Regenerare recuperată: contractul 9"), std::string::npos) << back.err;
    // These later runs, one of them on the next first of a month, must not add copies of the
    // source.
    daily("2025-04-11");
    daily("2025-05-01");
    const std::vector<Json> copies = copiesOf(source);
    ASSERT_EQ(copies.size(), 1u) << "one copy, none for the months missed";
    // The copy starts on 15 April, the source's day in the current month rather than in February,
    // hence period 4; its number 10 follows 9.
    EXPECT_EQ(copies[0]["data_inceput"], "2025-04-15");
    EXPECT_EQ(copies[0]["data_sfarsit"], "2025-05-14");
    EXPECT_EQ(copies[0]["luna_regenerare"], 4);
    EXPECT_EQ(copies[0]["numar_contract"], "10");
}

TEST_F(MonthlyWorkTest, AFirstRunNeverInventsMonthsItCannotKnowItMissed)
{
    // With no earlier run remembered, the contract from November 2024 gets no copy, while the one
    // from January, the month just ended, does.
    const std::int64_t old = monthly("1", {"2024-11-15"});
    const std::int64_t due = monthly("2", {"2025-01-15"});
    daily("2025-02-01");
    EXPECT_TRUE(copiesOf(old).empty());
    EXPECT_EQ(copiesOf(due).size(), 1u);
}

// ---- expiry reminders -----------------------------------------------------------------------

class ExpiryRemindersTest : public MonthlyWorkTest {
protected:
    // The reminders waiting in the outbox (no mail is configured here): recipient and subject.
    using Sent = std::multiset<std::pair<std::string, std::string>>;
    // Each outbox file starts with a recipient line and a subject line. Only subjects containing
    // "expiră" are kept, so other queued messages do not count.
    [[nodiscard]] Sent reminders() const
    {
        Sent found;
        for (const auto &entry : std::filesystem::directory_iterator(store().outbox())) {
            std::ifstream in(entry.path());
            std::string to;
            std::string subject;
            std::getline(in, to);
            std::getline(in, subject);
            if (subject.find("expiră") != std::string::npos)
                found.emplace(to.substr(to.find(' ') + 1), subject.substr(subject.find(' ') + 1));
        }
        return found;
    }
};

TEST_F(ExpiryRemindersTest, ThirtyAndSevenDaysBeforeAndOnTheEndDayOnceEach)
{
    // Only EXP-1 is expected to be reminded: CIORNA is a draft, and Q-1 belongs to a subscriber
    // whose reminders are turned off below.
    monthly("EXP-1", {"2025-01-01", "2025-03-31"}, {{"tip_periodicitate", "anual"}, {"regenerare_automata", false}});
    monthly("CIORNA", {"2025-01-01", "2025-03-31"}, {{"status", "draft"}, {"regenerare_automata", false}});
    const ApiClient quiet = subscriber("liniste@firma.ro");
    const std::int64_t client = testdata::addClient(quiet);
    quiet.create("contracte.php", "add",
                 {{"client_id", client},
                  {"numar_contract", "Q-1"},
                  {"data_inceput", "2025-01-01"},
                  {"data_sfarsit", "2025-03-31"},
                  {"status", "activ"}});
    // Turns the second subscriber's reminders off; the setting is then read back.
    const ApiResponse off = quiet.post("auth.php", "set_remindere", {{"remindere_expirare", false}});
    ASSERT_TRUE(off.success()) << off.describe();
    EXPECT_EQ(quiet.get("auth.php", "get_setari").data()["remindere_expirare"], false);

    // 1 March is 30 days before 31 March, 24 March is 7 days before, and 31 March is the end day
    // itself. 31 March appears twice to show that a repeat run adds nothing, and the days around
    // each reminder show that none comes early or late.
    const std::vector<std::pair<std::string, std::vector<std::string>>> days{
        {"2025-02-28", {}},
        {"2025-03-01", {"Contractul EXP-1 expiră în 30 de zile"}},
        {"2025-03-02", {}},
        {"2025-03-23", {}},
        {"2025-03-24", {"Contractul EXP-1 expiră în 7 zile"}},
        {"2025-03-25", {}},
        {"2025-03-31", {"Contractul EXP-1 expiră astăzi"}},
        {"2025-03-31", {}},
        {"2025-04-01", {}},
    };
    Sent expected;
    // expected only grows, since without mail configured the reminders stay queued in the outbox;
    // each day the whole outbox must equal it.
    for (const auto &[day, sent] : days) {
        SCOPED_TRACE(day);
        daily(day);
        for (const std::string &subject : sent)
            expected.emplace("firma@firma.ro", subject);
        EXPECT_EQ(reminders(), expected);
    }
}

TEST_F(ExpiryRemindersTest, AMissedDaySendsTheReminderOfTheSpanOnceWithTheDaysLeft)
{
    // A first run on 26 March has already missed both 1 March and 24 March.
    monthly("EXP-2", {"2025-01-01", "2025-03-31"}, {{"regenerare_automata", false}});
    // Two runs on 26 March overlap, then one more runs on the 27th.
    auto other = std::async(std::launch::async, [this] { return daily("2025-03-26"); });
    daily("2025-03-26");
    other.get();
    daily("2025-03-27");
    // From 26 to 31 March is 5 days. There is one reminder, carrying the days actually left, with
    // neither the missed 30-day one nor a repeat on the 27th.
    const Sent expected{{"firma@firma.ro", "Contractul EXP-2 expiră în 5 zile"}};
    EXPECT_EQ(reminders(), expected) << "two processes on one day, then the next day: one reminder";
}

TEST_F(ExpiryRemindersTest, TheSubscriberRecordCarriesTheSettingAndRefusesNonsense)
{
    // A new subscriber starts with reminders on.
    EXPECT_EQ(api().get("auth.php", "get_setari").data()["remindere_expirare"], true) << "on by default";
    // A string in place of a boolean and a body without the field are both refused with 400.
    EXPECT_EQ(api().post("auth.php", "set_remindere", {{"remindere_expirare", "nu"}}).status, 400);
    EXPECT_EQ(api().post("auth.php", "set_remindere", Json::object()).status, 400);
    // Both values are accepted, and the one set last is read back.
    ASSERT_TRUE(api().post("auth.php", "set_remindere", {{"remindere_expirare", false}}).success());
    ASSERT_TRUE(api().post("auth.php", "set_remindere", {{"remindere_expirare", true}}).success());
    EXPECT_EQ(api().get("auth.php", "get_setari").data()["remindere_expirare"], true);
}

} // namespace
