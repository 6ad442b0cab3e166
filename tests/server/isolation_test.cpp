// Two subscribers on one server: whatever one of them tries with the other's identifiers, it
// reads, changes, deletes, attaches and downloads nothing.

#include "server_fixture.h"

namespace {

// One subscriber's rows of every kind.
struct Holdings {
    // Each field holds the id the server returned when fillAccount created that row.
    std::int64_t client, category, service, contract, pv, letter, attached;
    std::int64_t contractModule, pvModule, letterModule, document, personalTemplate;
};

// Creates one row of every kind through the subscriber's own client, so each attempt by the other
// subscriber has a real target. The contract, PV and letter each get a module attached and a saved
// section titled "Secret". The uploaded document and template hold bytes containing "secret". The
// test later scans every refusal body for both words to catch leaked content.
Holdings fillAccount(const ApiClient &api)
{
    Holdings h{};
    h.client = testdata::addClient(api, "Client privat");
    h.category = testdata::addCategory(api, "Categorie privată");
    h.service = api.create("servicii.php", "add", {{"denumire", "Serviciu privat"}, {"pret_unitar", 10}});
    h.contract = testdata::addContract(api, h.client, h.category);
    h.pv = testdata::addPv(api, h.client, h.contract);
    h.letter = testdata::addLetter(api, h.client);
    // The attached document belongs to the contract, which gives the delete-attached and
    // list-attached attempts a target under a foreign contract.
    h.attached = api.create("documente.php", "add", {{"contract_id", h.contract}, {"titlu", "Anexă privată"}});
    h.contractModule = testdata::addModule(api, "module.php", "Modul privat");
    h.pvModule = testdata::addModule(api, "module_pv.php", "Modul PV privat");
    h.letterModule = testdata::addModule(api, "module_adresa.php", "Modul adresă privat");
    // The three document kinds share the same set_module and save_content request shape and differ
    // only in script and key name, so one loop covers all of them.
    for (const auto &[script, key, document, module] :
         {std::tuple{"contracte.php", "contract_id", h.contract, h.contractModule},
          std::tuple{"procese_verbale.php", "pv_id", h.pv, h.pvModule},
          std::tuple{"adrese.php", "adresa_id", h.letter, h.letterModule}}) {
        EXPECT_TRUE(
            api.post(script, "set_module", {{key, document}, {"module", {{{"modul_id", module}, {"ordine", 0}}}}})
                .success());
        EXPECT_TRUE(api.post(script, "save_content",
                             {{key, document}, {"continut", {{{"titlu", "Secret"}, {"continut", "text"}}}}})
                        .success());
    }
    h.document = testdata::uploadDocument(api, "Document privat", "secret");
    h.personalTemplate = testdata::uploadPersonalTemplate(api, "Șablon privat", "secret șablon");
    // A signature image is stored as well, so ListsShowOnlyOnesOwnRows can check that the other
    // subscriber's get_semnatura returns no data.
    EXPECT_TRUE(api.post("auth.php", "upload_semnatura", {{"imagine", base64(tinyPng())}}).success());
    return h;
}

// method decides which fields a request uses: body for POST, query for GET, and only body["id"]
// for DOWNLOAD.
struct Attempt {
    std::string name;
    std::string method; // GET, POST or DOWNLOAD
    std::string script;
    std::string action;
    Json body;             // POST
    QueryParameters query; // GET
};

// Builds every forbidden request against the rows in a. own supplies the requester's ids where an
// attempt mixes one's own row with a foreign one. Every entry is expected to fail, so a new
// endpoint is covered by adding an entry here; the test loop does not change.
std::vector<Attempt> attemptsOn(const Holdings &a, const Holdings &own)
{
    // Query values are strings, so GET attempts convert ids with to_string, while POST bodies keep
    // ids as JSON numbers.
    const auto id = [](std::int64_t value) { return std::to_string(value); };
    // The groups are reads, downloads, updates with content and module replacement, deletes, and
    // finally copies and cross-links that would tie a foreign row to one of the requester's. That
    // last group is what the requester's after-snapshot checks.
    std::vector<Attempt> attempts{
        // reading
        {"read contract content", "GET", "contracte.php", "get_content", {}, {{"contract_id", id(a.contract)}}},
        {"read contract modules", "GET", "contracte.php", "get_module", {}, {{"contract_id", id(a.contract)}}},
        {"read PV content", "GET", "procese_verbale.php", "get_content", {}, {{"pv_id", id(a.pv)}}},
        {"read PV modules", "GET", "procese_verbale.php", "get_module", {}, {{"pv_id", id(a.pv)}}},
        {"read letter content", "GET", "adrese.php", "get_content", {}, {{"adresa_id", id(a.letter)}}},
        {"read letter modules", "GET", "adrese.php", "get_module", {}, {{"adresa_id", id(a.letter)}}},
        {"list attached documents", "GET", "documente.php", "list", {}, {{"contract_id", id(a.contract)}}},
        // downloading
        {"download personal document", "DOWNLOAD", "documente_mele.php", "download", {{"id", a.document}}, {}},
        {"download personal template", "DOWNLOAD", "templateuri.php", "download", {{"id", a.personalTemplate}}, {}},
        // changing
        {"update client", "POST", "clienti.php", "update", {{"id", a.client}, {"denumire", "Furat"}}, {}},
        {"update category", "POST", "categorii.php", "update", {{"id", a.category}, {"tip", "Furat"}}, {}},
        {"update service", "POST", "servicii.php", "update", {{"id", a.service}, {"denumire", "Furat"}}, {}},
        {"update contract", "POST", "contracte.php", "update", {{"id", a.contract}, {"titlu", "Furat"}}, {}},
        {"update PV", "POST", "procese_verbale.php", "update", {{"id", a.pv}, {"titlu", "Furat"}}, {}},
        {"update letter", "POST", "adrese.php", "update", {{"id", a.letter}, {"subiect", "Furat"}}, {}},
        {"update contract module", "POST", "module.php", "update", {{"id", a.contractModule}, {"titlu", "Furat"}}, {}},
        {"update PV module", "POST", "module_pv.php", "update", {{"id", a.pvModule}, {"titlu", "Furat"}}, {}},
        {"update letter module",
         "POST",
         "module_adresa.php",
         "update",
         {{"id", a.letterModule}, {"titlu", "Furat"}},
         {}},
        {"save contract content",
         "POST",
         "contracte.php",
         "save_content",
         {{"contract_id", a.contract}, {"continut", Json::array()}},
         {}},
        {"save PV content",
         "POST",
         "procese_verbale.php",
         "save_content",
         {{"pv_id", a.pv}, {"continut", Json::array()}},
         {}},
        {"save letter content",
         "POST",
         "adrese.php",
         "save_content",
         {{"adresa_id", a.letter}, {"continut", Json::array()}},
         {}},
        {"replace contract modules",
         "POST",
         "contracte.php",
         "set_module",
         {{"contract_id", a.contract}, {"module", Json::array()}},
         {}},
        {"replace PV modules",
         "POST",
         "procese_verbale.php",
         "set_module",
         {{"pv_id", a.pv}, {"module", Json::array()}},
         {}},
        {"replace letter modules",
         "POST",
         "adrese.php",
         "set_module",
         {{"adresa_id", a.letter}, {"module", Json::array()}},
         {}},
        {"update personal document",
         "POST",
         "documente_mele.php",
         "update",
         {{"id", a.document}, {"status", "finalizat"}},
         {}},
        {"replace document file",
         "POST",
         "documente_mele.php",
         "upload_blob",
         {{"id", a.document}, {"fisier_nume", "x.docx"}, {"fisier_base64", base64("furat")}},
         {}},
        {"update personal template",
         "POST",
         "templateuri.php",
         "update",
         {{"id", a.personalTemplate}, {"denumire", "Furat"}},
         {}},
        {"replace template file",
         "POST",
         "templateuri.php",
         "upload_blob",
         {{"id", a.personalTemplate}, {"fisier_nume", "x.docx"}, {"fisier_base64", base64("furat")}},
         {}},
        // deleting
        {"delete client", "POST", "clienti.php", "delete", {{"id", a.client}}, {}},
        {"delete contract", "POST", "contracte.php", "delete", {{"id", a.contract}}, {}},
        {"delete PV", "POST", "procese_verbale.php", "delete", {{"id", a.pv}}, {}},
        {"delete letter", "POST", "adrese.php", "delete", {{"id", a.letter}}, {}},
        {"delete attached document", "POST", "documente.php", "delete", {{"id", a.attached}}, {}},
        {"delete contract module", "POST", "module.php", "delete", {{"id", a.contractModule}}, {}},
        {"delete PV module", "POST", "module_pv.php", "delete", {{"id", a.pvModule}}, {}},
        {"delete letter module", "POST", "module_adresa.php", "delete", {{"id", a.letterModule}}, {}},
        {"delete personal document", "POST", "documente_mele.php", "delete", {{"id", a.document}}, {}},
        {"delete personal template", "POST", "templateuri.php", "delete", {{"id", a.personalTemplate}}, {}},
        // copying and attaching into one's own rows
        {"duplicate personal document",
         "POST",
         "documente_mele.php",
         "duplicate",
         {{"id", a.document}, {"titlu", "Copie"}},
         {}},
        {"document from another's template",
         "POST",
         "documente_mele.php",
         "create_from_template_personal",
         {{"template_personal_id", a.personalTemplate}, {"titlu", "Copie"}},
         {}},
        {"contract with another's client",
         "POST",
         "contracte.php",
         "add",
         {{"client_id", a.client}, {"data_inceput", "2025-01-01"}},
         {}},
        {"contract with another's category",
         "POST",
         "contracte.php",
         "add",
         {{"client_id", own.client}, {"categorie_id", a.category}, {"data_inceput", "2025-01-01"}},
         {}},
        {"PV naming another's contract",
         "POST",
         "procese_verbale.php",
         "add",
         {{"client_id", own.client}, {"contract_id", a.contract}, {"data_pv", "2025-01-01"}},
         {}},
        {"letter with another's client",
         "POST",
         "adrese.php",
         "add",
         {{"client_id", a.client}, {"data_adresa", "2025-01-01"}},
         {}},
        {"own contract moved to another's client",
         "POST",
         "contracte.php",
         "update",
         {{"id", own.contract}, {"client_id", a.client}},
         {}},
        {"module with another's category",
         "POST",
         "module.php",
         "add",
         {{"titlu", "x"}, {"categorie_id", a.category}},
         {}},
        {"attach another's document to own contract",
         "POST",
         "documente.php",
         "add",
         {{"contract_id", a.contract}, {"titlu", "x"}},
         {}},
        {"attach another's contract module",
         "POST",
         "contracte.php",
         "set_module",
         {{"contract_id", own.contract}, {"module", {{{"modul_id", a.contractModule}, {"ordine", 0}}}}},
         {}},
        {"attach another's PV module",
         "POST",
         "procese_verbale.php",
         "set_module",
         {{"pv_id", own.pv}, {"module", {{{"modul_id", a.pvModule}, {"ordine", 0}}}}},
         {}},
        {"attach another's letter module",
         "POST",
         "adrese.php",
         "set_module",
         {{"adresa_id", own.letter}, {"module", {{{"modul_id", a.letterModule}, {"ordine", 0}}}}},
         {}},
    };
    return attempts;
}

// Adds nothing to ServerTest; it only names the suite.
class IsolationTest : public ServerTest {};

// Both subscribers are filled the same way, then bob makes each attempt on alice's ids. Both
// snapshots taken beforehand must still match afterwards, which catches a request that was refused
// yet still wrote something.
TEST_F(IsolationTest, AnotherSubscribersIdentifiersReachNothing)
{
    // Each Subscriber carries its own api client, which is used for everything that subscriber
    // does.
    Subscriber alice = newSubscriber();
    Subscriber bob = newSubscriber();
    const Holdings a = fillAccount(alice.api);
    const Holdings b = fillAccount(bob.api);
    const Json aliceBefore = testdata::snapshot(alice.api);
    const Json bobBefore = testdata::snapshot(bob.api);

    // attemptsOn(a, b) aims at alice's ids and takes own ids from bob, who is the one sending the
    // requests.
    for (const Attempt &attempt : attemptsOn(a, b)) {
        ApiResponse response;
        // DOWNLOAD sends bob's own valid token with alice's id. A refusal here therefore shows
        // that row ownership is checked, not just that the token is valid.
        if (attempt.method == "GET")
            response = bob.api.get(attempt.script, attempt.action, attempt.query);
        else if (attempt.method == "POST")
            response = bob.api.post(attempt.script, attempt.action, attempt.body);
        else
            response = bob.api.download(attempt.script, attempt.body["id"], bob.api.token());
        // A non-200 status is not enough on its own: success must also be false.
        EXPECT_NE(response.status, 200) << attempt.name << ": " << response.describe();
        EXPECT_FALSE(response.success()) << attempt.name;
        // Only GET and POST refusals must carry a non-empty message; download refusals are held
        // just to the status and success checks.
        if (attempt.method != "DOWNLOAD") {
            EXPECT_FALSE(response.message().empty()) << attempt.name;
        }
        // Both spellings are searched because the saved sections use "Secret" and the uploaded
        // bytes use lower-case "secret", and find is case-sensitive.
        EXPECT_EQ(response.body.find("Secret"), std::string::npos) << attempt.name;
        EXPECT_EQ(response.body.find("secret"), std::string::npos) << attempt.name;
    }

    // Alice's snapshot shows that no update or delete took effect. Bob's shows that no add or
    // set_module linked one of alice's rows into his account.
    EXPECT_EQ(testdata::snapshot(alice.api), aliceBefore) << "the other subscriber's data did not change";
    EXPECT_EQ(testdata::snapshot(bob.api), bobBefore) << "no row of the other subscriber was tied to one's own";
}

// Only alice has data. Each of bob's list scripts must come back empty, and his signature slot
// must hold no data.
TEST_F(IsolationTest, ListsShowOnlyOnesOwnRows)
{
    Subscriber alice = newSubscriber();
    Subscriber bob = newSubscriber();
    // The returned Holdings are not needed; only the rows created for alice matter.
    fillAccount(alice.api);
    for (const char *script :
         {"clienti.php", "categorii.php", "servicii.php", "module.php", "module_pv.php", "module_adresa.php",
          "contracte.php", "procese_verbale.php", "adrese.php", "documente_mele.php", "templateuri.php"})
        EXPECT_TRUE(bob.api.list(script).empty()) << script;
    // data() is null both when the field is null and when the reply has no data, so either case
    // passes.
    EXPECT_TRUE(bob.api.get("auth.php", "get_semnatura").data().is_null());
}

} // namespace
