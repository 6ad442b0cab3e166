// The composed documents (contracte.php, procese_verbale.php, adrese.php) with their content and
// attached modules, and the documents attached to a contract (documente.php).

#include "server_fixture.h"

#include <functional>

namespace {

// What differs between contracts, PVs and letters.
struct DocumentKind {
    // Path of the endpoint that takes list, add, update, delete and the content and module actions
    // for this kind; the text before its first dot also names the test instance, so
    // "procese_verbale.php" gives "procese_verbale".
    std::string script;
    // Name of the parameter by which get_content, save_content, set_module and get_module point at
    // the document, sent as a string in queries and as a number in posted bodies.
    std::string idKey;
    // Script from which the modules attachable to this kind are created; a module made in any
    // other catalogue must be refused.
    std::string catalogue;
    // A complete record as the app writes it, for the given client, category and contract.
    std::function<Json(std::int64_t client, std::int64_t category, std::int64_t contract)> record;
    // The exact key set of a listed row: the test checks that each key is present and that the row
    // has no more keys than this.
    std::vector<std::string> listedKeys;
    // One field and the new value an update sends; it is read back from the list afterwards.
    std::pair<std::string, Json> change;
};

// Display fields the list adds from the client and category tables rather than from the record
// itself.
const std::vector<std::string> joinedKeys{"client_denumire", "categorie_tip", "categorie_obiect"};

// Builds a kind's full listed key set: the record's own keys, plus the identifiers, timestamps,
// joined display fields and kind-specific extras. For letters, 9 own keys give 2 + 9 + 2 + 3 + 0 =
// 16 keys, the size the listed row must have.
std::vector<std::string> withCommonKeys(std::vector<std::string> keys, const std::vector<std::string> &extra)
{
    // The identifier and the subscriber's key go first. The order only affects readability, since
    // rows are checked by presence and count.
    keys.insert(keys.begin(), {"id", "abonat_id"});
    keys.insert(keys.end(), {"created_at", "updated_at"});
    keys.insert(keys.end(), joinedKeys.begin(), joinedKeys.end());
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

// The three parameter values of DocumentKindTest, one for each composed-document script.
std::vector<DocumentKind> documentKinds()
{
    return {
        {"contracte.php",
         "contract_id",
         "module.php",
         [](std::int64_t client, std::int64_t category, std::int64_t) {
             // The contract record leaves its third argument unnamed: a contract names no other
             // contract, while the client and category ids are filled in per test.
             return Json{{"client_id", client},
                         {"categorie_id", category},
                         {"numar_contract", "CTR-099"},
                         {"titlu", "Mentenanță anuală"},
                         {"data_inregistrare", "2025-01-31"},
                         {"data_inceput", "2025-02-01"},
                         {"data_sfarsit", "2025-12-31"},
                         {"tip_periodicitate", "lunar"},
                         {"regenerare_automata", true},
                         {"luna_regenerare", 2},
                         {"an_regenerare", 2025},
                         {"valoare_totala", 1234.5},
                         {"moneda", "EUR"},
                         {"status", "activ"},
                         {"observatii", "Plată lunară"},
                         {"aplica_semnatura", true}};
         },
         withCommonKeys({"client_id", "categorie_id", "numar_contract", "titlu", "data_inregistrare", "data_inceput",
                         "data_sfarsit", "tip_periodicitate", "regenerare_automata", "luna_regenerare", "an_regenerare",
                         "valoare_totala", "moneda", "status", "observatii", "aplica_semnatura"},
                        // Where a copy the server made came from: null for one the user added.
                        {"regenerat_din_id", "regenerat_din_numar"}),
         {"status", "reziliat"}},
        {"procese_verbale.php",
         "pv_id",
         "module_pv.php",
         [](std::int64_t client, std::int64_t category, std::int64_t contract) {
             // The PV names a contract, and sends observatii as null so the list must return a
             // stored null, not an empty string.
             return Json{{"client_id", client},          {"categorie_id", category},
                         {"contract_id", contract},      {"numar_pv", "45"},
                         {"titlu", "Recepție servicii"}, {"data_pv", "2025-03-31"},
                         {"perioada_referinta_luna", 3}, {"perioada_referinta_an", 2025},
                         {"valoare_totala", 1500},       {"moneda", "RON"},
                         {"status", "finalizat"},        {"observatii", nullptr},
                         {"aplica_semnatura", false}};
         },
         withCommonKeys({"client_id", "categorie_id", "contract_id", "numar_pv", "titlu", "data_pv",
                         "perioada_referinta_luna", "perioada_referinta_an", "valoare_totala", "moneda", "status",
                         "observatii", "aplica_semnatura"},
                        {"contract_numar", "contract_titlu"}),
         {"perioada_referinta_luna", nullptr}},
        {"adrese.php",
         "adresa_id",
         "module_adresa.php",
         [](std::int64_t client, std::int64_t category, std::int64_t) {
             // The letter sends a destinatar as free text next to its client.
             return Json{{"client_id", client},         {"categorie_id", category},
                         {"numar_adresa", "210"},       {"subiect", "Notificare tarife"},
                         {"data_adresa", "2025-02-10"}, {"destinatar", "Către director"},
                         {"status", "trimisa"},         {"observatii", "Trimisă prin poștă"},
                         {"aplica_semnatura", true}};
         },
         withCommonKeys({"client_id", "categorie_id", "numar_adresa", "subiect", "data_adresa", "destinatar", "status",
                         "observatii", "aplica_semnatura"},
                        {}),
         {"status", "arhivata"}},
    };
}

// Runs every test below once for each DocumentKind, against the server and subscribers that
// ServerTest provides.
class DocumentKindTest : public ServerTest, public ::testing::WithParamInterface<DocumentKind> {
protected:
    // One subscriber's data: a client, a category, a contract and the document under test, all
    // created through that subscriber's own client.
    struct World {
        Subscriber subscriber;
        std::int64_t client;
        std::int64_t category;
        std::int64_t contract;
        std::int64_t document;
    };

    // Creates the world in dependency order, because the contract needs the client and category,
    // and a PV or letter needs all three.
    World makeWorld()
    {
        // The ids start at zero and are replaced by the ids the server returns.
        World world{newSubscriber(), 0, 0, 0, 0};
        const ApiClient &api = world.subscriber.api;
        world.client = testdata::addClient(api, "SC Alfa SRL");
        world.category = testdata::addCategory(api, "Prestări servicii", "mentenanță IT");
        world.contract = testdata::addContract(api, world.client, world.category);
        // For contracts the world's contract is itself the document under test, so no second
        // record is added; for PVs and letters the kind's full record is created.
        world.document =
            GetParam().script == "contracte.php"
                ? world.contract
                : api.create(GetParam().script, "add", GetParam().record(world.client, world.category, world.contract));
        return world;
    }

    // Queries take string parameters, so the numeric document id is converted for get_content and
    // get_module.
    std::string documentId(const World &world) const { return std::to_string(world.document); }
};

TEST_P(DocumentKindTest, RecordIsListedWithEveryKeyAndItsDisplayFields)
{
    const DocumentKind &kind = GetParam();
    World world = makeWorld();
    const ApiClient &api = world.subscriber.api;
    // This is a second record next to the world's document, so the list holds at least two rows
    // and findRow has to pick by id.
    const Json body = kind.record(world.client, world.category, world.contract);
    const std::int64_t id = api.create(kind.script, "add", body);

    const Json row = findRow(api.list(kind.script), id);
    ASSERT_TRUE(row.is_object());
    for (const std::string &key : kind.listedKeys)
        EXPECT_TRUE(row.contains(key)) << kind.script << " lacks " << key;
    // Together with the presence loop, the equal size proves the row has exactly the listed keys,
    // with nothing extra.
    EXPECT_EQ(row.size(), kind.listedKeys.size()) << row.dump();
    // Every value sent must come back unchanged, with its type: for example 1234.5 as a number,
    // true as a boolean and null as null.
    for (const auto &[key, value] : body.items())
        EXPECT_EQ(row[key], value) << key;
    EXPECT_EQ(row["client_denumire"], "SC Alfa SRL");
    EXPECT_EQ(row["categorie_tip"], "Prestări servicii");
    EXPECT_EQ(row["categorie_obiect"], "mentenanță IT");
    // Only PV rows carry contract_numar; the expected "100" and "Contract de test" are the values
    // testdata::addContract gives the contract it creates.
    if (row.contains("contract_numar")) {
        EXPECT_EQ(row["contract_numar"], "100");
        EXPECT_EQ(row["contract_titlu"], "Contract de test");
    }

    // The update resends the whole record plus its id with one field changed. For PVs that change
    // sets perioada_referinta_luna to null.
    Json update = body;
    update["id"] = id;
    update[kind.change.first] = kind.change.second;
    ASSERT_TRUE(api.post(kind.script, "update", update).success());
    EXPECT_EQ(findRow(api.list(kind.script), id)[kind.change.first], kind.change.second);
}

TEST_P(DocumentKindTest, ContentComesBackExactlyAsSaved)
{
    const DocumentKind &kind = GetParam();
    World world = makeWorld();
    const ApiClient &api = world.subscriber.api;

    // Before any save, get_content succeeds and answers null data, not an empty array.
    const ApiResponse empty = api.get(kind.script, "get_content", {{kind.idKey, documentId(world)}});
    ASSERT_TRUE(empty.success()) << empty.describe();
    EXPECT_TRUE(empty.data().is_null()) << "nothing saved yet";

    // The blocks mix Romanian diacritics, typographic quotes, newlines, nested objects and arrays
    // with null, an empty string, a signatories block, and key orders that are not alphabetical.
    const Json content = Json::parse(R"([
        {"titlu": "Părțile", "continut": "Între SC Alfa SRL și „Beta” — ăâîșț ĂÂÎȘȚ\nrândul 2", "modul_id": 7, "extra": {"z": 1, "a": [1, 2.5, null]}},
        {"zeta": true, "titlu": "Fără modul", "continut": ""},
        {"_semnatari": true, "prestator": "PRESTATORUL,", "beneficiar": "SC Alfa SRL", "beneficiar_functie": "Director,",
         "aplica_semnatura": true, "aplica_stampila": 1}
    ])");
    const ApiResponse saved =
        api.post(kind.script, "save_content", {{kind.idKey, world.document}, {"continut", content}});
    ASSERT_TRUE(saved.success()) << saved.describe();
    EXPECT_EQ(saved.message(), "Conținut salvat");
    const ApiResponse loaded = api.get(kind.script, "get_content", {{kind.idKey, documentId(world)}});
    // Comparing the serialized strings makes the check exact: a value that changed type or form,
    // such as 2.5 or 1, would fail.
    EXPECT_EQ(loaded.data().dump(), content.dump()) << "same blocks, same key order, same values";

    // Saving an empty array is a valid save; afterwards get_content answers that empty array
    // rather than the null of a document that was never saved.
    ASSERT_TRUE(
        api.post(kind.script, "save_content", {{kind.idKey, world.document}, {"continut", Json::array()}}).success());
    const Json cleared = api.get(kind.script, "get_content", {{kind.idKey, documentId(world)}}).data();
    EXPECT_TRUE(cleared.is_array() && cleared.empty()) << cleared.dump();
}

TEST_P(DocumentKindTest, ModuleListIsReplacedWholeAndAnsweredInOrder)
{
    const DocumentKind &kind = GetParam();
    World world = makeWorld();
    const ApiClient &api = world.subscriber.api;
    // The catalogue ordine values 5, 1 and 9 differ from the attachment order, so the answer has
    // to follow the attachment's own ordine.
    const std::int64_t first = api.create(
        kind.catalogue, "add", {{"titlu", "Întâi"}, {"continut", "Text 1 {{client_denumire}}"}, {"ordine", 5}});
    const std::int64_t second =
        api.create(kind.catalogue, "add", {{"titlu", "Apoi"}, {"continut", "Text 2"}, {"ordine", 1}});
    const std::int64_t third =
        api.create(kind.catalogue, "add", {{"titlu", "La urmă"}, {"continut", "Text 3"}, {"ordine", 9}});
    const auto setModules = [&](const Json &list) {
        return api.post(kind.script, "set_module", {{kind.idKey, world.document}, {"module", list}});
    };
    const auto attached = [&] {
        const ApiResponse response = api.get(kind.script, "get_module", {{kind.idKey, documentId(world)}});
        EXPECT_TRUE(response.success()) << response.describe();
        return response.data();
    };

    EXPECT_TRUE(attached().empty());
    // Attaches the modules in the order third, first, second with positions 0, 1 and 2.
    ASSERT_TRUE(setModules({{{"modul_id", third}, {"ordine", 0}},
                            {{"modul_id", first}, {"ordine", 1}},
                            {{"modul_id", second}, {"ordine", 2}}})
                    .success());
    // Each entry carries the module's catalogue title and text, with the placeholder kept verbatim
    // rather than filled in.
    Json modules = attached();
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0]["modul_id"], third);
    EXPECT_EQ(modules[0]["ordine"], 0);
    EXPECT_EQ(modules[0]["titlu"], "La urmă");
    EXPECT_EQ(modules[0]["continut"], "Text 3");
    EXPECT_EQ(modules[1]["modul_id"], first);
    EXPECT_EQ(modules[1]["continut"], "Text 1 {{client_denumire}}");
    EXPECT_EQ(modules[2]["modul_id"], second);

    // Attaching keeps the positions the existing entries had and appends the new one.
    ASSERT_TRUE(setModules({{{"modul_id", third}, {"ordine", 0}}, {{"modul_id", first}, {"ordine", 1}}}).success());
    modules = attached();
    // Sending two entries after three leaves two, so second is detached rather than kept.
    ASSERT_EQ(modules.size(), 2u) << "the list replaces the previous one";
    EXPECT_EQ(modules[1]["modul_id"], first);

    // An empty list detaches everything and still succeeds.
    ASSERT_TRUE(setModules(Json::array()).success());
    EXPECT_TRUE(attached().empty());
}

TEST_P(DocumentKindTest, ModulesOfAnotherCatalogueCannotBeAttached)
{
    const DocumentKind &kind = GetParam();
    World world = makeWorld();
    const ApiClient &api = world.subscriber.api;
    // The other catalogue is module_pv.php for contracts and module.php for PVs and letters.
    const std::string otherCatalogue = kind.catalogue == "module.php" ? "module_pv.php" : "module.php";
    const std::int64_t foreign = testdata::addModule(api, otherCatalogue);
    const ApiResponse refused =
        api.post(kind.script, "set_module",
                 {{kind.idKey, world.document}, {"module", {{{"modul_id", foreign}, {"ordine", 0}}}}});
    // The refusal is a 400, and the following get_module shows nothing was attached.
    EXPECT_EQ(refused.status, 400);
    EXPECT_FALSE(refused.success());
    EXPECT_TRUE(api.get(kind.script, "get_module", {{kind.idKey, documentId(world)}}).data().empty());
}

TEST_P(DocumentKindTest, DeletingADocumentTakesItsContentAndModulesAlong)
{
    const DocumentKind &kind = GetParam();
    World world = makeWorld();
    const ApiClient &api = world.subscriber.api;
    // For contracts, a separate contract with only a client is deleted, so world.contract itself
    // stays in place.
    if (kind.script == "contracte.php")
        world.document = testdata::addContract(api, world.client);
    const std::int64_t module = testdata::addModule(api, kind.catalogue);
    ASSERT_TRUE(api.post(kind.script, "set_module",
                         {{kind.idKey, world.document}, {"module", {{{"modul_id", module}, {"ordine", 0}}}}})
                    .success());
    ASSERT_TRUE(api.post(kind.script, "save_content", {{kind.idKey, world.document}, {"continut", {{{"titlu", "x"}}}}})
                    .success());

    // The document is deleted while it has content and one attached module.
    const ApiResponse deleted = api.post(kind.script, "delete", {{"id", world.document}});
    ASSERT_TRUE(deleted.success()) << deleted.describe();
    EXPECT_TRUE(findRow(api.list(kind.script), world.document).is_null());
    // After deletion, both content and modules answer 404 for the id, as for a document that does
    // not exist.
    EXPECT_EQ(api.get(kind.script, "get_content", {{kind.idKey, documentId(world)}}).status, 404);
    EXPECT_EQ(api.get(kind.script, "get_module", {{kind.idKey, documentId(world)}}).status, 404);
    // The module can be deleted from its catalogue once its only attachment went with the
    // document.
    EXPECT_TRUE(api.post(kind.catalogue, "delete", {{"id", module}}).success()) << "the module is free again";
}

// Each instance is named after its script without the extension, for example
// ComposedDocuments/DocumentKindTest.X/adrese.
INSTANTIATE_TEST_SUITE_P(ComposedDocuments, DocumentKindTest, ::testing::ValuesIn(documentKinds()),
                         [](const auto &info) { return info.param.script.substr(0, info.param.script.find('.')); });

class DocumentRulesTest : public ServerTest {};

// Only client_id and data_inceput are sent, so every other field shown must be a server default or
// null.
TEST_F(DocumentRulesTest, NewContractGetsTheDefaultsOfItsRecord)
{
    Subscriber subscriber = newSubscriber();
    const std::int64_t client = testdata::addClient(subscriber.api);
    const std::int64_t id =
        subscriber.api.create("contracte.php", "add", {{"client_id", client}, {"data_inceput", "2025-05-01"}});
    const Json row = findRow(subscriber.api.list("contracte.php"), id);
    EXPECT_EQ(row["status"], "draft");
    EXPECT_EQ(row["moneda"], "RON");
    EXPECT_EQ(row["tip_periodicitate"], "anual");
    EXPECT_EQ(row["regenerare_automata"], false);
    EXPECT_EQ(row["aplica_semnatura"], false);
    EXPECT_EQ(row["numar_contract"], "");
    EXPECT_TRUE(row["categorie_id"].is_null());
    // With no category, the joined category display field is null too.
    EXPECT_TRUE(row["categorie_tip"].is_null());
    EXPECT_TRUE(row["data_sfarsit"].is_null());
}

// A letter created by testdata::addLetter has no client, so the joined client name is null as
// well.
TEST_F(DocumentRulesTest, LetterNeedsNoClientWhileContractAndPvDo)
{
    Subscriber subscriber = newSubscriber();
    const std::int64_t letter = testdata::addLetter(subscriber.api);
    const Json row = findRow(subscriber.api.list("adrese.php"), letter);
    EXPECT_TRUE(row["client_id"].is_null());
    EXPECT_TRUE(row["client_denumire"].is_null());
    EXPECT_EQ(row["destinatar"], "Primăria Test");

    // Each script gets a body with only its date. Both are refused with 400 and the same message
    // naming client_id, and nothing is stored.
    for (const auto &[script, body] : {std::pair{"contracte.php", Json{{"data_inceput", "2025-01-01"}}},
                                       std::pair{"procese_verbale.php", Json{{"data_pv", "2025-01-01"}}}}) {
        const ApiResponse refused = subscriber.api.post(script, "add", body);
        EXPECT_EQ(refused.status, 400) << script;
        EXPECT_EQ(refused.message(), "Câmpul „client_id” este obligatoriu.");
        EXPECT_TRUE(subscriber.api.list(script).empty());
    }
}

// A contract that a PV points at is refused with 409. Once that PV is deleted, the same delete
// succeeds.
TEST_F(DocumentRulesTest, ContractNamedByAPvCannotBeDeleted)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t client = testdata::addClient(api);
    const std::int64_t contract = testdata::addContract(api, client);
    const std::int64_t pv = testdata::addPv(api, client, contract);
    const ApiResponse refused = api.post("contracte.php", "delete", {{"id", contract}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.message(), "Contractul nu poate fi șters: are procese verbale care îl menționează.");
    ASSERT_TRUE(api.post("procese_verbale.php", "delete", {{"id", pv}}).success());
    EXPECT_TRUE(api.post("contracte.php", "delete", {{"id", contract}}).success());
}

// Attached documents are listed per contract: a document is listed under its contract and not
// under a second contract of the same client.
TEST_F(DocumentRulesTest, AttachedDocumentsBelongToTheirContract)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t client = testdata::addClient(api);
    const std::int64_t contract = testdata::addContract(api, client);
    const std::int64_t otherContract = testdata::addContract(api, client);
    // Nullable fields are sent explicitly as null, so the listed row must keep them null.
    const Json body{{"contract_id", contract}, {"tip_document", "act_aditional"}, {"titlu", "Act adițional 1"},
                    {"numar_document", "1"},   {"data_document", "2025-06-01"},   {"continut", nullptr},
                    {"fisier_url", nullptr},   {"fisier_nume", nullptr},          {"status", "draft"}};
    const std::int64_t document = api.create("documente.php", "add", body);

    const Json rows = api.list("documente.php", {{"contract_id", std::to_string(contract)}});
    ASSERT_EQ(rows.size(), 1u);
    for (const auto &[key, value] : body.items())
        EXPECT_EQ(rows[0][key], value) << key;
    EXPECT_EQ(rows[0]["id"], document);
    EXPECT_TRUE(api.list("documente.php", {{"contract_id", std::to_string(otherContract)}}).empty());

    // Listing without contract_id is a 400, while a contract id that does not exist is a 404.
    EXPECT_EQ(api.get("documente.php", "list").status, 400) << "the contract is required";
    EXPECT_EQ(api.get("documente.php", "list", {{"contract_id", "999999"}}).status, 404);
    ASSERT_TRUE(api.post("documente.php", "delete", {{"id", document}}).success());
    EXPECT_TRUE(api.list("documente.php", {{"contract_id", std::to_string(contract)}}).empty());
}

// Deleting a contract takes its attached documents with it, so deleting the attached document
// afterwards answers 404.
TEST_F(DocumentRulesTest, DeletingAContractDeletesItsAttachedDocuments)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t contract = testdata::addContract(api, testdata::addClient(api));
    const std::int64_t document = api.create(
        "documente.php", "add", {{"contract_id", contract}, {"titlu", "Anexa 1"}, {"tip_document", "anexa"}});
    ASSERT_TRUE(api.post("contracte.php", "delete", {{"id", contract}}).success());
    EXPECT_EQ(api.post("documente.php", "delete", {{"id", document}}).status, 404);
}

} // namespace
