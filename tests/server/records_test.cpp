// The reference records and module catalogues: clienti.php, categorii.php, servicii.php,
// module.php, module_pv.php, module_adresa.php.

#include "server_fixture.h"

#include <functional>

namespace {

// One script's expectations, shared by every parameterised test below.
struct RecordCase {
    std::string script;
    Json fullBody;                       // every field the client writes
    std::vector<std::string> listedKeys; // every key a listed row carries
    // The single field an update replaces, with its new value; every other field of fullBody must
    // come back unchanged.
    std::pair<std::string, Json> change;
    // Checked only for the keys it names; a row may hold other keys beyond these.
    Json defaults; // what a record added with minimalBody holds
    // An empty object adds a record with no fields at all, so every entry in defaults must come
    // from the server.
    Json minimalBody;
    // When false, the script must answer "delete" as an unknown action with 404.
    bool deletable;
};

// The three module catalogues share one body, key list and defaults, and differ only in the field
// each one changes.
std::vector<RecordCase> recordCases()
{
    const std::vector<std::string> moduleKeys{"id",     "abonat_id",    "titlu",      "continut",
                                              "ordine", "categorie_id", "created_at", "updated_at"};
    const Json moduleBody{{"titlu", "Obiectul contractului"},
                          {"continut", "Obiectul este {{obiect_contract}}.\nRând 2"},
                          {"ordine", 3},
                          {"categorie_id", nullptr}};
    // categorie_id defaults to null rather than 0, so a module with no category stays
    // distinguishable from one pointing at id 0.
    const Json moduleDefaults{{"titlu", ""}, {"continut", ""}, {"ordine", 0}, {"categorie_id", nullptr}};
    // Order matches the INSTANTIATE call below; each test name is the script name before its first
    // dot.
    return {
        {"clienti.php",
         {{"cif", "RO15478963"},
          {"cod_client", "CL-9"},
          {"reg_com", "J12/1/2020"},
          {"denumire", "SC Șantier Nou SRL"},
          {"adresa", "Str. Mare 1"},
          {"localitate", "Cluj-Napoca"},
          {"judet", "Cluj"},
          {"tara", "Romania"},
          {"cnp_contact", "1800101123456"},
          {"nume_contact", "Ion Țăranu"},
          {"telefon", "0722000000"},
          {"email", "ion@santier.ro"},
          {"banca", "BT"},
          {"iban", "RO49BTRL0000"},
          {"note", "Client vechi"}},
         {"id", "abonat_id", "cif", "cod_client", "reg_com", "denumire", "adresa", "localitate", "judet", "tara",
          "cnp_contact", "nume_contact", "telefon", "email", "banca", "iban", "note", "created_at", "updated_at"},
         {"telefon", "0744111222"},
         {{"cif", nullptr}, {"tara", nullptr}, {"note", nullptr}, {"denumire", "Doar nume"}},
         {{"denumire", "Doar nume"}},
         true},
        {"categorii.php",
         {{"tip", "Prestări servicii"}, {"obiect", "mentenanță"}, {"descriere", "Lunar"}},
         {"id", "abonat_id", "tip", "obiect", "descriere", "created_at", "updated_at"},
         {"obiect", "întreținere"},
         {{"tip", ""}, {"obiect", nullptr}, {"descriere", nullptr}},
         Json::object(),
         false},
        {"servicii.php",
         {{"denumire", "Oră consultanță"},
          {"descriere", "La sediu"},
          {"unitate_masura", "oră"},
          {"pret_unitar", 150.5},
          {"moneda", "EUR"}},
         {"id", "abonat_id", "denumire", "descriere", "unitate_masura", "pret_unitar", "moneda", "created_at",
          "updated_at"},
         {"pret_unitar", nullptr},
         {{"denumire", ""}, {"pret_unitar", nullptr}, {"moneda", "RON"}},
         Json::object(),
         false},
        {"module.php", moduleBody, moduleKeys, {"continut", "Text schimbat"}, moduleDefaults, Json::object(), true},
        {"module_pv.php", moduleBody, moduleKeys, {"ordine", -2}, moduleDefaults, Json::object(), true},
        {"module_adresa.php", moduleBody, moduleKeys, {"titlu", "Încheiere"}, moduleDefaults, Json::object(), true},
    };
}

// Every test makes a fresh subscriber, so rows from other cases or earlier tests never show up in
// its lists.
class RecordScriptTest : public ServerTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordScriptTest, AddedRecordIsListedWithEveryKeyAndUpdatedFieldByField)
{
    const RecordCase &c = GetParam();
    Subscriber subscriber = newSubscriber();
    const std::int64_t id = subscriber.api.create(c.script, "add", c.fullBody);
    ASSERT_GT(id, 0);

    Json row = findRow(subscriber.api.list(c.script), id);
    ASSERT_TRUE(row.is_object());
    for (const std::string &key : c.listedKeys)
        EXPECT_TRUE(row.contains(key)) << c.script << " row lacks " << key;
    // Together with the contains loop, this size check proves the row carries exactly listedKeys
    // and nothing extra.
    EXPECT_EQ(row.size(), c.listedKeys.size()) << row.dump();
    EXPECT_EQ(row["abonat_id"], subscriber.id);
    for (const auto &[key, value] : c.fullBody.items())
        EXPECT_EQ(row[key], value) << c.script << " " << key;

    // Sends the full body again, not just the changed field, so the check after the update shows
    // that resending the same values leaves them as they were.
    Json update = c.fullBody;
    update["id"] = id;
    update[c.change.first] = c.change.second;
    const ApiResponse updated = subscriber.api.post(c.script, "update", update);
    ASSERT_TRUE(updated.success()) << updated.describe();
    const Json after = findRow(subscriber.api.list(c.script), id);
    EXPECT_EQ(after[c.change.first], c.change.second);
    // Skips only the changed key; for servicii that key is pret_unitar, which is set to null.
    for (const auto &[key, value] : c.fullBody.items()) {
        if (key != c.change.first) {
            EXPECT_EQ(after[key], value) << key << " must not change";
        }
    }
}

TEST_P(RecordScriptTest, MissingFieldsTakeTheirDefaults)
{
    const RecordCase &c = GetParam();
    Subscriber subscriber = newSubscriber();
    // Unlike the first test, the id is not checked here; a failed add would show up as failed
    // default comparisons on a missing row.
    const std::int64_t id = subscriber.api.create(c.script, "add", c.minimalBody);
    const Json row = findRow(subscriber.api.list(c.script), id);
    for (const auto &[key, value] : c.defaults.items())
        EXPECT_EQ(row[key], value) << c.script << " " << key;
}

TEST_P(RecordScriptTest, DeleteRemovesTheRowWhereOffered)
{
    const RecordCase &c = GetParam();
    Subscriber subscriber = newSubscriber();
    // A second record, left alone, shows that delete removes only the row with the given id.
    const std::int64_t kept = subscriber.api.create(c.script, "add", c.fullBody);
    const std::int64_t id = subscriber.api.create(c.script, "add", c.fullBody);
    const ApiResponse deleted = subscriber.api.post(c.script, "delete", {{"id", id}});
    if (c.deletable) {
        ASSERT_TRUE(deleted.success()) << deleted.describe();
        EXPECT_TRUE(findRow(subscriber.api.list(c.script), id).is_null());
        // Deleting the same id a second time must report 404, not success.
        const ApiResponse twice = subscriber.api.post(c.script, "delete", {{"id", id}});
        EXPECT_EQ(twice.status, 404);
        EXPECT_FALSE(twice.success());
    } else {
        EXPECT_EQ(deleted.status, 404);
        EXPECT_EQ(deleted.message(), "Acțiune necunoscută: delete.");
        EXPECT_FALSE(findRow(subscriber.api.list(c.script), id).is_null());
    }
    EXPECT_FALSE(findRow(subscriber.api.list(c.script), kept).is_null());
}

TEST_P(RecordScriptTest, UpdateOfAMissingRecordIsRefused)
{
    const RecordCase &c = GetParam();
    Subscriber subscriber = newSubscriber();
    Json update = c.fullBody;
    // An id this subscriber never created; the refusal must not add a row either, so the list
    // stays empty.
    update["id"] = 987654;
    const ApiResponse response = subscriber.api.post(c.script, "update", update);
    EXPECT_EQ(response.status, 404);
    EXPECT_FALSE(response.success());
    EXPECT_FALSE(response.message().empty());
    EXPECT_TRUE(subscriber.api.list(c.script).empty());
}

// Strips the ".php" so that the names gtest generates contain only valid characters, e.g.
// "module_pv".
INSTANTIATE_TEST_SUITE_P(ReferenceScripts, RecordScriptTest, ::testing::ValuesIn(recordCases()), [](const auto &info) {
    std::string name = info.param.script.substr(0, info.param.script.find('.'));
    return name;
});

class ReferenceRulesTest : public ServerTest {};

TEST_F(ReferenceRulesTest, ClientInUseCannotBeDeleted)
{
    Subscriber subscriber = newSubscriber();
    // Each blocker makes one kind of document that references a client, and pairs it with the
    // exact 409 message it must trigger.
    struct Blocker {
        const char *name;
        std::function<std::pair<std::string, std::int64_t>(std::int64_t client)> make;
        const char *message;
    };
    // A reference to the subscriber's client, captured by the lambdas below; they run only inside
    // the loop, while subscriber is still alive.
    const ApiClient &api = subscriber.api;
    const Blocker blockers[] = {
        {"contract",
         [&](std::int64_t client) {
             return std::pair{std::string("contracte.php"), testdata::addContract(api, client)};
         },
         "Clientul nu poate fi șters: are contracte. Ștergeți întâi contractele lui."},
        {"PV",
         [&](std::int64_t client) {
             return std::pair{std::string("procese_verbale.php"), testdata::addPv(api, client)};
         },
         "Clientul nu poate fi șters: are procese verbale. Ștergeți întâi procesele verbale."},
        {"letter",
         [&](std::int64_t client) {
             return std::pair{std::string("adrese.php"), testdata::addLetter(api, client)};
         },
         "Clientul nu poate fi șters: are adrese. Ștergeți întâi adresele lui."},
    };
    // Each blocker gets its own client, so a document left over from one pass cannot block the
    // next.
    for (const Blocker &blocker : blockers) {
        const std::int64_t client = testdata::addClient(api, std::string("Client cu ") + blocker.name);
        const auto [script, record] = blocker.make(client);
        const ApiResponse refused = api.post("clienti.php", "delete", {{"id", client}});
        EXPECT_EQ(refused.status, 409) << blocker.name;
        EXPECT_EQ(refused.message(), blocker.message);
        EXPECT_FALSE(findRow(api.list("clienti.php"), client).is_null());

        // Once the blocking document is deleted, the same client delete must succeed, which shows
        // the refusal came only from that reference.
        ASSERT_TRUE(api.post(script, "delete", {{"id", record}}).success());
        EXPECT_TRUE(api.post("clienti.php", "delete", {{"id", client}}).success()) << blocker.name;
    }
}

TEST_F(ReferenceRulesTest, AttachedModuleCannotBeDeleted)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t client = testdata::addClient(api);
    struct Case {
        std::string catalogue;
        std::string documents;
        std::string idKey;
        std::int64_t document;
    };
    // One client holds a contract, a PV and a letter at the same time; each catalogue is checked
    // only against its own document type.
    const Case cases[] = {
        {"module.php", "contracte.php", "contract_id", testdata::addContract(api, client)},
        {"module_pv.php", "procese_verbale.php", "pv_id", testdata::addPv(api, client)},
        {"module_adresa.php", "adrese.php", "adresa_id", testdata::addLetter(api, client)},
    };
    for (const Case &c : cases) {
        const std::int64_t module = testdata::addModule(api, c.catalogue);
        // Attaches the module with set_module; the list replaces the document's modules.
        ASSERT_TRUE(api.post(c.documents, "set_module",
                             {{c.idKey, c.document}, {"module", {{{"modul_id", module}, {"ordine", 0}}}}})
                        .success());
        const ApiResponse refused = api.post(c.catalogue, "delete", {{"id", module}});
        EXPECT_EQ(refused.status, 409) << c.catalogue;
        // Only the "este atașat" fragment is checked, since the rest of the message may name the
        // document.
        EXPECT_NE(refused.message().find("este atașat"), std::string::npos) << refused.message();

        // An empty module list detaches everything, after which the same delete must succeed.
        ASSERT_TRUE(api.post(c.documents, "set_module", {{c.idKey, c.document}, {"module", Json::array()}}).success());
        EXPECT_TRUE(api.post(c.catalogue, "delete", {{"id", module}}).success()) << c.catalogue;
    }
}

TEST_F(ReferenceRulesTest, ModuleCatalogueIsListedInItsOrder)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    // The rows are added out of order, with two sharing ordine 1; the expected A before A2 means
    // equal ordine keeps the order they were added in.
    for (const auto &[titlu, ordine] : {std::pair{"C", 3}, std::pair{"A", 1}, std::pair{"B", 2}, std::pair{"A2", 1}})
        api.create("module_pv.php", "add", {{"titlu", titlu}, {"continut", ""}, {"ordine", ordine}});
    std::vector<std::string> titles;
    for (const Json &row : api.list("module_pv.php"))
        titles.push_back(row["titlu"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "A2", "B", "C"}));
    EXPECT_TRUE(api.list("module.php").empty()) << "each catalogue keeps its own modules";
}

TEST_F(ReferenceRulesTest, ModuleCategoryMustBeTheSubscribersOwn)
{
    Subscriber subscriber = newSubscriber();
    const std::int64_t category = testdata::addCategory(subscriber.api);
    const std::int64_t module = subscriber.api.create(
        "module.php", "add", {{"titlu", "Cu categorie"}, {"continut", "x"}, {"categorie_id", category}});
    EXPECT_EQ(findRow(subscriber.api.list("module.php"), module)["categorie_id"], category);
    // category + 1000 is assumed not to exist for this subscriber; the refusal must be 400 with
    // the exact message.
    const ApiResponse refused =
        subscriber.api.post("module.php", "add", {{"titlu", "Fără"}, {"categorie_id", category + 1000}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.message(), "Categoria aleasă nu există.");
}

} // namespace
