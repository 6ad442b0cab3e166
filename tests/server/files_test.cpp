// Stored files: documente_mele.php, templates_global.php and templateuri.php.

#include "server_fixture.h"

namespace {

// Gathers the "id" of each row and sorts them ascending, so a listing can be compared with an
// expected set whatever order the server returns. An empty listing gives an empty vector.
std::vector<std::int64_t> idsOf(const Json &rows)
{
    std::vector<std::int64_t> ids;
    for (const Json &row : rows)
        ids.push_back(row["id"]);
    // The expected vectors are sorted the same way before comparison, so both sides are in
    // ascending order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Builds deterministic binary content in which byte i is the low byte of seed + 31·i. Because 31
// is odd, any 256 consecutive bytes hold every byte value once, NUL and high bytes included. With
// seed 3 the bytes start 3, 34, 65, 96, 127, 158.
std::string bytesOfSize(std::size_t size, char seed)
{
    // Sized up front and filled with NULs, so the loop only overwrites by index.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 31);
    return bytes;
}

// Adds nothing to ServerTest; it only groups the personal-document cases under one name.
class PersonalDocumentsTest : public ServerTest {};

TEST_F(PersonalDocumentsTest, UploadedDocumentIsListedAndDownloadedByteForByte)
{
    Subscriber subscriber = newSubscriber();
    // 5000 bytes cover every byte value, so the download must return the file byte for byte, not
    // as text.
    const std::string bytes = bytesOfSize(5000, 3);
    // The file name carries an en dash and an upper-case extension. The upload must keep the name
    // verbatim and still recognise the type from the extension.
    const ApiResponse uploaded = subscriber.api.post("documente_mele.php", "upload",
                                                     {{"tip", "raport"},
                                                      {"titlu", "Raport anual"},
                                                      {"fisier_nume", "Raport 2025 – final.DOCX"},
                                                      {"fisier_base64", base64(bytes)},
                                                      {"numar_document", "R-1"},
                                                      {"data_document", "2025-12-31"},
                                                      {"observatii", "Pentru AGA"},
                                                      {"status", "finalizat"}});
    ASSERT_TRUE(uploaded.success()) << uploaded.describe();
    EXPECT_EQ(uploaded.message(), "Document încărcat");
    // The new document's id comes back in the data object and is used for every later lookup.
    const std::int64_t id = uploaded.data()["id"];

    const Json row = findRow(subscriber.api.list("documente_mele.php"), id);
    // Together with the size check below, this fixes the exact column set. A column added to or
    // dropped from the listing fails here.
    const std::vector<std::string> keys{"id",          "abonat_id",   "template_global_id", "template_denumire",
                                        "tip",         "titlu",       "numar_document",     "data_document",
                                        "fisier_nume", "fisier_mime", "fisier_dimensiune",  "observatii",
                                        "status",      "created_at",  "updated_at"};
    for (const std::string &key : keys)
        EXPECT_TRUE(row.contains(key)) << key;
    EXPECT_EQ(row.size(), keys.size()) << row.dump();
    EXPECT_EQ(row["abonat_id"], subscriber.id);
    EXPECT_EQ(row["tip"], "raport");
    EXPECT_EQ(row["fisier_nume"], "Raport 2025 – final.DOCX");
    // The MIME type is derived from ".DOCX" even in upper case, so the extension match is expected
    // to ignore case.
    EXPECT_EQ(row["fisier_mime"], "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    // The size is the decoded byte count (5000), not the length of the base64 text, which would be
    // 6668 characters.
    EXPECT_EQ(row["fisier_dimensiune"], 5000);
    EXPECT_EQ(row["status"], "finalizat");
    // A plain upload is linked to no template, so the link is null rather than zero.
    EXPECT_TRUE(row["template_global_id"].is_null());

    // The token travels as the third argument of download; the two calls after this one vary only
    // that token.
    const ApiResponse download = subscriber.api.download("documente_mele.php", id, subscriber.api.token());
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, bytes);
    // An empty token and a well-formed but unknown 64-character token are both answered 401, not
    // 404.
    EXPECT_EQ(subscriber.api.download("documente_mele.php", id, "").status, 401);
    EXPECT_EQ(subscriber.api.download("documente_mele.php", id, std::string(64, 'a')).status, 401);
}

TEST_F(PersonalDocumentsTest, DownloadTakesTheTokenFromTheAuthorizationHeader)
{
    Subscriber owner = newSubscriber();
    Subscriber other = newSubscriber();
    // The helper returns the id of a fresh draft whose stored bytes are the given text.
    const std::int64_t id = testdata::uploadDocument(owner.api, "Antet", "octeții documentului");
    // The target carries no token in its query, so a 200 can only come from the credentials sent
    // in the header.
    const std::string target = "/scrivela/api/documente_mele.php?action=download&id=" + std::to_string(id);
    const ApiResponse byHeader = owner.api.raw("GET", target, {}, true);
    EXPECT_EQ(byHeader.status, 200);
    EXPECT_EQ(byHeader.body, "octeții documentului");
    // The header names the caller even when the query carries another token.
    const ApiResponse headerWins = other.api.raw("GET", target + "&token=" + owner.api.token(), {}, true);
    // The header of "other" decides who asks, even with the owner's token in the query. A document
    // of another subscriber is then answered as not found, 404, like one that does not exist.
    EXPECT_EQ(headerWins.status, 404) << headerWins.describe();
    // Without a header or a query token the same target is 401.
    EXPECT_EQ(anonymous().raw("GET", target, {}, true).status, 401);
}

TEST_F(PersonalDocumentsTest, UpdateChangesOnlyWhatItCarries)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t id = testdata::uploadDocument(api, "Cerere", "original");
    // Snapshot taken before the partial update, to check field by field that untouched values
    // stay.
    const Json before = findRow(api.list("documente_mele.php"), id);

    // The body carries only the id and a status, so only the status may change.
    ASSERT_TRUE(api.post("documente_mele.php", "update", {{"id", id}, {"status", "finalizat"}}).success());
    Json after = findRow(api.list("documente_mele.php"), id);
    EXPECT_EQ(after["status"], "finalizat");
    // Each field absent from the request must keep its earlier value.
    for (const char *key : {"tip", "titlu", "numar_document", "data_document", "fisier_nume", "fisier_dimensiune"})
        EXPECT_EQ(after[key], before[key]) << key;

    // Empty strings are sent for numar_document and observatii, and data_document is left out. The
    // empty number is stored as "" and the omitted date is kept. The file name and base64 come
    // together, so the file is replaced.
    const ApiResponse edited = api.post("documente_mele.php", "update",
                                        {{"id", id},
                                         {"tip", "decizie"},
                                         {"titlu", "Decizie 5"},
                                         {"numar_document", ""},
                                         {"observatii", ""},
                                         {"status", "draft"},
                                         {"fisier_nume", "nou.pdf"},
                                         {"fisier_base64", base64("fisier nou, mai lung")}});
    ASSERT_TRUE(edited.success()) << edited.describe();
    after = findRow(api.list("documente_mele.php"), id);
    EXPECT_EQ(after["tip"], "decizie");
    EXPECT_EQ(after["titlu"], "Decizie 5");
    EXPECT_EQ(after["numar_document"], "");
    EXPECT_EQ(after["data_document"], before["data_document"]) << "a date left out stays";
    EXPECT_EQ(after["fisier_nume"], "nou.pdf");
    // The MIME type follows the new name's ".pdf" extension.
    EXPECT_EQ(after["fisier_mime"], "application/pdf");
    // The new content "fisier nou, mai lung" is 20 bytes.
    EXPECT_EQ(after["fisier_dimensiune"], 20);
    EXPECT_EQ(api.download("documente_mele.php", id, api.token()).body, "fisier nou, mai lung");

    // A file name without fisier_base64 is rejected as a whole with 400. The two fields are
    // accepted only as a pair.
    const ApiResponse halfFile =
        api.post("documente_mele.php", "update", {{"id", id}, {"status", "draft"}, {"fisier_nume", "x.docx"}});
    EXPECT_EQ(halfFile.status, 400);
    // The rejected update leaves the stored file as it was.
    EXPECT_EQ(api.download("documente_mele.php", id, api.token()).body, "fisier nou, mai lung");
}

TEST_F(PersonalDocumentsTest, FinalisedDocumentIsKeptUntilMarkedDraft)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t id = testdata::uploadDocument(api, "Contract semnat", "x");
    // Marks the document finalised so that the delete below meets the guard.
    ASSERT_TRUE(api.post("documente_mele.php", "update", {{"id", id}, {"status", "finalizat"}}).success());
    const ApiResponse refused = api.post("documente_mele.php", "delete", {{"id", id}});
    // Deleting a finalised document is a conflict, 409. The row and its file stay, as the 200
    // download confirms.
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.message(), "Documentul este finalizat și nu poate fi șters. Marchează-l ca Draft întâi.");
    EXPECT_EQ(api.download("documente_mele.php", id, api.token()).status, 200);

    // Setting it back to draft lifts the guard, and the same delete then succeeds.
    ASSERT_TRUE(api.post("documente_mele.php", "update", {{"id", id}, {"status", "draft"}}).success());
    const ApiResponse deleted = api.post("documente_mele.php", "delete", {{"id", id}});
    ASSERT_TRUE(deleted.success());
    EXPECT_EQ(deleted.message(), "Document șters");
    // The subscriber's only document is gone, so the list is empty and the file is answered 404.
    EXPECT_TRUE(api.list("documente_mele.php").empty());
    EXPECT_EQ(api.download("documente_mele.php", id, api.token()).status, 404);
}

TEST_F(PersonalDocumentsTest, DuplicateCopiesTheFileIntoAnIndependentDraft)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    const std::int64_t source = testdata::uploadDocument(api, "Original", "conținut original");
    // The source is finalised, yet the copy below is expected to start as a draft.
    ASSERT_TRUE(api.post("documente_mele.php", "update", {{"id", source}, {"status", "finalizat"}}).success());

    // No file fields are sent. The copy takes its file and file name from the source, and null
    // values for number and remarks are accepted.
    const ApiResponse duplicated = api.post("documente_mele.php", "duplicate",
                                            {{"id", source},
                                             {"titlu", "Original (copie)"},
                                             {"tip", "anexa"},
                                             {"numar_document", nullptr},
                                             {"data_document", "2026-01-05"},
                                             {"observatii", nullptr}});
    ASSERT_TRUE(duplicated.success()) << duplicated.describe();
    const std::int64_t copy = duplicated.data()["id"];
    const Json row = findRow(api.list("documente_mele.php"), copy);
    EXPECT_EQ(row["titlu"], "Original (copie)");
    EXPECT_EQ(row["tip"], "anexa");
    EXPECT_EQ(row["status"], "draft");
    EXPECT_EQ(row["data_document"], "2026-01-05");
    // The file name comes from the source, which the upload helper stores as "document.docx".
    EXPECT_EQ(row["fisier_nume"], "document.docx");
    EXPECT_EQ(api.download("documente_mele.php", copy, api.token()).body, "conținut original");

    // upload_blob replaces only the copy's file and name. The source's unchanged bytes show that
    // the copy holds its own stored file rather than a shared one.
    ASSERT_TRUE(api.post("documente_mele.php", "upload_blob",
                         {{"id", copy}, {"fisier_nume", "editat.docx"}, {"fisier_base64", base64("editat")}})
                    .success());
    EXPECT_EQ(api.download("documente_mele.php", copy, api.token()).body, "editat");
    EXPECT_EQ(api.download("documente_mele.php", source, api.token()).body, "conținut original")
        << "the source keeps its file";
    EXPECT_EQ(findRow(api.list("documente_mele.php"), copy)["fisier_nume"], "editat.docx");
}

TEST_F(PersonalDocumentsTest, ListIsFilteredByTypeTextAndPeriod)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    // Date and remarks are Json so that nullptr can stand for "no value". create returns the new
    // id.
    const auto upload = [&](const std::string &titlu, const std::string &tip, const Json &date, const Json &remarks) {
        return api.create("documente_mele.php", "upload",
                          {{"tip", tip},
                           {"titlu", titlu},
                           {"fisier_nume", "f.docx"},
                           {"fisier_base64", base64("x")},
                           {"data_document", date},
                           {"observatii", remarks},
                           {"status", "draft"}});
    };
    const std::int64_t sectiune = upload("Secțiunea Țărm", "raport", "2025-01-15", nullptr);
    const std::int64_t cerere = upload("Cerere concediu", "cerere", "2025-03-01", "urgent");
    // This document has no date, which decides how the period filters treat it.
    const std::int64_t fara = upload("Notă fără dată", "nota_interna", nullptr, nullptr);

    // One filter case: a name shown on failure, the query parameters, and the ids expected in any
    // order.
    struct Case {
        const char *name;
        QueryParameters query;
        std::vector<std::int64_t> expected;
    };
    // Matching folds case and Romanian diacritics, including the older cedilla forms Ş/Ţ against
    // Ș/Ț. It also searches the remarks. An undated document passes a start bound but not an end
    // bound. Both bounds are inclusive, separate filters combine with AND, empty values are
    // ignored, and "%" is taken literally, so it matches nothing.
    std::vector<Case> cases{
        {"everything", {}, {sectiune, cerere, fara}},
        {"by type", {{"tip", "raport"}}, {sectiune}},
        {"text without diacritics or case", {{"q", "SECTIUNEA tarm"}}, {sectiune}},
        {"text in the remarks", {{"q", "URGENT"}}, {cerere}},
        {"text with diacritics", {{"q", "fără"}}, {fara}},
        {"text with the old cedilla letters", {{"q", "SECŢIUNEA ŢĂRM"}}, {sectiune}},
        {"period start", {{"data_start", "2025-02-01"}}, {cerere, fara}},
        {"period end", {{"data_end", "2025-02-01"}}, {sectiune}},
        {"period of one day", {{"data_start", "2025-03-01"}, {"data_end", "2025-03-01"}}, {cerere}},
        {"type and text together", {{"tip", "cerere"}, {"q", "secti"}}, {}},
        {"empty filters are ignored", {{"tip", ""}, {"q", ""}}, {sectiune, cerere, fara}},
        {"text with SQL wildcards", {{"q", "%"}}, {}},
    };
    // Iterated by non-const reference because each expected list is sorted in place to match
    // idsOf.
    for (Case &c : cases) {
        std::sort(c.expected.begin(), c.expected.end());
        EXPECT_EQ(idsOf(api.list("documente_mele.php", c.query)), c.expected) << c.name;
    }
    // A date outside the year-month-day form is refused with 400, not silently ignored.
    const ApiResponse badDate = api.get("documente_mele.php", "list", {{"data_start", "01.02.2025"}});
    EXPECT_EQ(badDate.status, 400);
}

TEST_F(PersonalDocumentsTest, DocumentsAreCreatedFromTemplatesWithTheirOwnCopy)
{
    // The account created with true is the one allowed to upload global templates; an ordinary
    // subscriber is refused with 403 in the next fixture's tests.
    Subscriber admin = newSubscriber(true);
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    // The category given here, "adeverinta", becomes the type of the document made from this
    // template.
    const std::int64_t global =
        testdata::uploadGlobalTemplate(admin.api, "Adeverință salariat", "model global", "adeverinta");
    const std::int64_t personal = testdata::uploadPersonalTemplate(api, "Contractul meu", "model personal");

    // No file is sent. The document's file is copied from the global template, and its name and
    // type come from the template.
    const ApiResponse fromGlobal = api.post("documente_mele.php", "create_from_template",
                                            {{"template_global_id", global},
                                             {"titlu", "Adeverință Ion"},
                                             {"numar_document", "12"},
                                             {"data_document", "2025-05-05"},
                                             {"observatii", nullptr}});
    ASSERT_TRUE(fromGlobal.success()) << fromGlobal.describe();
    // Personal templates use a separate action and a separate id key.
    const ApiResponse fromPersonal = api.post("documente_mele.php", "create_from_template_personal",
                                              {{"template_personal_id", personal},
                                               {"titlu", "Contract Alfa"},
                                               {"numar_document", nullptr},
                                               {"data_document", nullptr},
                                               {"observatii", "din biblioteca mea"}});
    ASSERT_TRUE(fromPersonal.success()) << fromPersonal.describe();

    const Json rows = api.list("documente_mele.php");
    const Json a = findRow(rows, fromGlobal.data()["id"]);
    EXPECT_EQ(a["tip"], "adeverinta");
    EXPECT_EQ(a["template_global_id"], global);
    EXPECT_EQ(a["template_denumire"], "Adeverință salariat");
    EXPECT_EQ(a["status"], "draft");
    EXPECT_EQ(a["fisier_nume"], "model.docx");
    EXPECT_EQ(api.download("documente_mele.php", a["id"], api.token()).body, "model global");
    const Json b = findRow(rows, fromPersonal.data()["id"]);
    // The type "contract" is taken from the personal template.
    EXPECT_EQ(b["tip"], "contract");
    EXPECT_EQ(b["template_denumire"], "Contractul meu");
    EXPECT_EQ(api.download("documente_mele.php", b["id"], api.token()).body, "model personal");

    // Changing the document's file leaves the templates as they were.
    ASSERT_TRUE(api.post("documente_mele.php", "upload_blob",
                         {{"id", a["id"]}, {"fisier_nume", "model.docx"}, {"fisier_base64", base64("editat")}})
                    .success());
    // After the document's file is changed, the global template still serves its own bytes, so
    // creating from a template copies the file rather than sharing it. Any subscriber token may
    // download a global template.
    EXPECT_EQ(api.download("templates_global.php", global, api.token()).body, "model global");
    // A template id that does not exist gives 404, and no document is created.
    EXPECT_EQ(
        api.post("documente_mele.php", "create_from_template", {{"template_global_id", 999999}, {"titlu", "x"}}).status,
        404);
}

class GlobalTemplatesTest : public ServerTest {};

TEST_F(GlobalTemplatesTest, OnlyASuperadministratorChangesTheLibrary)
{
    Subscriber admin = newSubscriber(true);
    Subscriber subscriber = newSubscriber();
    const std::int64_t id = testdata::uploadGlobalTemplate(admin.api, "Model comun", "v1");
    // The listing as an ordinary subscriber sees it, kept so that the refused attempts can be
    // shown to change nothing.
    const Json before = subscriber.api.list("templates_global.php");

    struct Attempt {
        const char *action;
        Json body;
    };
    // Each attempt carries a body that would otherwise be acceptable, so the 403 is about the
    // caller's role, not the input.
    const Attempt attempts[] = {
        {"upload",
         {{"categorie", "cerere"}, {"denumire", "Intrus"}, {"fisier_nume", "a.docx"}, {"fisier_base64", base64("x")}}},
        {"update", {{"id", id}, {"categorie", "cerere"}, {"denumire", "Schimbat"}, {"descriere", nullptr}}},
        {"delete", {{"id", id}}},
    };
    for (const Attempt &attempt : attempts) {
        const ApiResponse refused = subscriber.api.post("templates_global.php", attempt.action, attempt.body);
        EXPECT_EQ(refused.status, 403) << attempt.action;
        EXPECT_EQ(refused.message(), "Doar un super administrator poate modifica biblioteca globală de template-uri.");
    }
    // Both the whole listing and the stored file must be exactly as before the refusals.
    EXPECT_EQ(subscriber.api.list("templates_global.php"), before);
    EXPECT_EQ(subscriber.api.download("templates_global.php", id, subscriber.api.token()).body, "v1");
}

TEST_F(GlobalTemplatesTest, SuperadministratorMaintainsTemplatesAndTheirFiles)
{
    Subscriber admin = newSubscriber(true);
    const ApiClient &api = admin.api;
    const std::int64_t id = api.create("templates_global.php", "upload",
                                       {{"categorie", "decizie"},
                                        {"denumire", "Decizie numire"},
                                        {"descriere", "Model oficial"},
                                        {"sursa_oficiala", "Codul muncii"},
                                        {"tags", "decizie, numire"},
                                        {"fisier_nume", "decizie.docx"},
                                        {"fisier_base64", base64("v1")}});
    Json row = findRow(api.list("templates_global.php"), id);
    // Besides the template fields, each row has a download counter and deja_clonat, a flag that
    // depends on who is listing.
    const std::vector<std::string> keys{
        "id",          "categorie",   "denumire",          "descriere", "sursa_oficiala",
        "fisier_nume", "fisier_mime", "fisier_dimensiune", "tags",      "downloads",
        "deja_clonat", "created_at",  "updated_at"};
    for (const std::string &key : keys)
        EXPECT_TRUE(row.contains(key)) << key;
    EXPECT_EQ(row.size(), keys.size()) << row.dump();
    // A new template starts at zero downloads, and listing it does not count as a download.
    EXPECT_EQ(row["downloads"], 0);
    EXPECT_EQ(row["deja_clonat"], false);
    EXPECT_EQ(row["sursa_oficiala"], "Codul muncii");

    // sursa_oficiala and the file fields are left out, so both are kept.
    ASSERT_TRUE(
        api.post("templates_global.php", "update",
                 {{"id", id}, {"categorie", "decizie"}, {"denumire", "Decizie de numire"}, {"descriere", "Nou"}})
            .success());
    row = findRow(api.list("templates_global.php"), id);
    EXPECT_EQ(row["denumire"], "Decizie de numire");
    EXPECT_EQ(row["sursa_oficiala"], "Codul muncii") << "left out, so kept";
    EXPECT_EQ(api.download("templates_global.php", id, api.token()).body, "v1");

    // An explicit null clears sursa_oficiala, unlike leaving the key out. The new file "versiunea
    // 2" is 11 bytes.
    ASSERT_TRUE(api.post("templates_global.php", "update",
                         {{"id", id},
                          {"categorie", "decizie"},
                          {"denumire", "Decizie de numire"},
                          {"descriere", "Nou"},
                          {"sursa_oficiala", nullptr},
                          {"fisier_nume", "decizie-v2.docx"},
                          {"fisier_base64", base64("versiunea 2")}})
                    .success());
    row = findRow(api.list("templates_global.php"), id);
    EXPECT_TRUE(row["sursa_oficiala"].is_null());
    EXPECT_EQ(row["fisier_dimensiune"], 11);
    EXPECT_EQ(api.download("templates_global.php", id, api.token()).body, "versiunea 2");

    ASSERT_TRUE(api.post("templates_global.php", "delete", {{"id", id}}).success());
    // Once the template is deleted, findRow yields a null Json for its id.
    EXPECT_TRUE(findRow(api.list("templates_global.php"), id).is_null());
    EXPECT_EQ(api.download("templates_global.php", id, api.token()).status, 404);
}

TEST_F(GlobalTemplatesTest, ListIsFilteredByCategoryAndText)
{
    Subscriber admin = newSubscriber(true);
    const ApiClient &api = admin.api;
    const std::int64_t cerere = api.create("templates_global.php", "upload",
                                           {{"categorie", "cerere"},
                                            {"denumire", "Cerere tip"},
                                            {"descriere", "pentru învoire"},
                                            {"tags", "concediu"},
                                            {"fisier_nume", "c.docx"},
                                            {"fisier_base64", base64("c")}});
    const std::int64_t raport = api.create("templates_global.php", "upload",
                                           {{"categorie", "raport"},
                                            {"denumire", "Raport de activitate"},
                                            {"descriere", nullptr},
                                            {"tags", "lunar, ședință"},
                                            {"fisier_nume", "r.docx"},
                                            {"fisier_base64", base64("r")}});
    // The global library is not per subscriber, so its listing may hold templates from elsewhere.
    // Only these two ids are kept, in ascending order.
    const auto within = [&](const QueryParameters &query) {
        std::vector<std::int64_t> mine;
        for (std::int64_t id : idsOf(api.list("templates_global.php", query)))
            if (id == cerere || id == raport)
                mine.push_back(id);
        return mine;
    };
    EXPECT_EQ(within({{"categorie", "raport"}}), std::vector<std::int64_t>{raport});
    // "SEDINTA" matches the tag "ședință" once case and diacritics are folded.
    EXPECT_EQ(within({{"q", "SEDINTA"}}), std::vector<std::int64_t>{raport}) << "tags";
    EXPECT_EQ(within({{"q", "invoire"}}), std::vector<std::int64_t>{cerere}) << "description";
    EXPECT_EQ(within({{"q", "activitate"}}), std::vector<std::int64_t>{raport}) << "name";
    // Category and text combine with AND: a "cerere" template named "Cerere tip" does not match
    // "raport".
    EXPECT_TRUE(within({{"categorie", "cerere"}, {"q", "raport"}}).empty());
}

TEST_F(GlobalTemplatesTest, CloneMakesOnePersonalCopyMarkedForThatSubscriberOnly)
{
    Subscriber admin = newSubscriber(true);
    Subscriber cloner = newSubscriber();
    Subscriber other = newSubscriber();
    const std::int64_t id =
        testdata::uploadGlobalTemplate(admin.api, "Proces-verbal predare", "model pv", "proces_verbal");

    // The clone's data holds the id of the new personal template.
    const ApiResponse cloned = cloner.api.post("templates_global.php", "clone", {{"id", id}});
    ASSERT_TRUE(cloned.success()) << cloned.describe();
    EXPECT_EQ(findRow(cloner.api.list("templates_global.php"), id)["deja_clonat"], true);
    // The flag is set only for the subscriber who cloned; another subscriber still sees false.
    EXPECT_EQ(findRow(other.api.list("templates_global.php"), id)["deja_clonat"], false);

    const Json personal = cloner.api.list("templateuri.php");
    ASSERT_EQ(personal.size(), 1u);
    EXPECT_EQ(personal[0]["id"], cloned.data()["id"]);
    EXPECT_EQ(personal[0]["template_global_id"], id);
    // The copy records the source's id and name, and its type is taken from the global category.
    EXPECT_EQ(personal[0]["template_global_denumire"], "Proces-verbal predare");
    EXPECT_EQ(personal[0]["tip"], "proces_verbal");
    EXPECT_EQ(personal[0]["denumire"], "Proces-verbal predare");
    EXPECT_EQ(cloner.api.download("templateuri.php", personal[0]["id"], cloner.api.token()).body, "model pv");

    // A second clone of the same template is a 409 conflict and adds no second copy.
    const ApiResponse twice = cloner.api.post("templates_global.php", "clone", {{"id", id}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.message(), "Template-ul este deja în biblioteca ta.");
    EXPECT_EQ(cloner.api.list("templateuri.php").size(), 1u);

    // The copy outlives the library template.
    ASSERT_TRUE(admin.api.post("templates_global.php", "delete", {{"id", id}}).success());
    // Deleting the global template nulls the copy's link but keeps the recorded name and the
    // copy's own file.
    const Json kept = cloner.api.list("templateuri.php");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0]["template_global_id"].is_null());
    EXPECT_EQ(kept[0]["template_global_denumire"], "Proces-verbal predare");
    EXPECT_EQ(cloner.api.download("templateuri.php", kept[0]["id"], cloner.api.token()).body, "model pv");
}

TEST_F(GlobalTemplatesTest, EveryDownloadIsCounted)
{
    Subscriber admin = newSubscriber(true);
    Subscriber subscriber = newSubscriber();
    const std::int64_t id = testdata::uploadGlobalTemplate(admin.api, "Numărat", "bytes");
    // Three downloads with a valid token, each expected to answer 200 and each counted.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(subscriber.api.download("templates_global.php", id, subscriber.api.token()).status, 200);
    // An unauthenticated request is refused with 401 and is not counted, so the total stays at 3.
    EXPECT_EQ(subscriber.api.download("templates_global.php", id, "").status, 401);
    EXPECT_EQ(findRow(admin.api.list("templates_global.php"), id)["downloads"], 3);
}

class PersonalTemplatesTest : public ServerTest {};

TEST_F(PersonalTemplatesTest, TemplatesAreUploadedDescribedReplacedAndDeleted)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    // A null description is accepted on upload.
    const ApiResponse uploaded = api.post("templateuri.php", "upload",
                                          {{"tip", "contract"},
                                           {"denumire", "Contract cadru"},
                                           {"descriere", nullptr},
                                           {"fisier_nume", "cadru.docx"},
                                           {"fisier_base64", base64("v1")}});
    ASSERT_TRUE(uploaded.success()) << uploaded.describe();
    const std::int64_t id = uploaded.data()["id"];
    Json row = findRow(api.list("templateuri.php"), id);
    const std::vector<std::string> keys{
        "id",        "abonat_id",   "template_global_id", "template_global_denumire", "tip",   "denumire",
        "descriere", "fisier_nume", "fisier_mime",        "fisier_dimensiune",        "activ", "created_at",
        "updated_at"};
    for (const std::string &key : keys)
        EXPECT_TRUE(row.contains(key)) << key;
    EXPECT_EQ(row.size(), keys.size()) << row.dump();
    EXPECT_EQ(row["abonat_id"], subscriber.id);
    // A new personal template starts active.
    EXPECT_EQ(row["activ"], true);
    // The file "v1" is 2 bytes.
    EXPECT_EQ(row["fisier_dimensiune"], 2);

    // No file fields are sent, so the stored file and its name stay.
    ASSERT_TRUE(api.post("templateuri.php", "update",
                         {{"id", id}, {"tip", "anexa"}, {"denumire", "Anexă cadru"}, {"descriere", "actualizat"}})
                    .success());
    row = findRow(api.list("templateuri.php"), id);
    EXPECT_EQ(row["tip"], "anexa");
    EXPECT_EQ(row["descriere"], "actualizat");
    EXPECT_EQ(row["fisier_nume"], "cadru.docx");

    // upload_blob replaces the bytes under the same name. The size becomes 11, the length of
    // "versiunea 2".
    ASSERT_TRUE(api.post("templateuri.php", "upload_blob",
                         {{"id", id}, {"fisier_nume", "cadru.docx"}, {"fisier_base64", base64("versiunea 2")}})
                    .success());
    EXPECT_EQ(api.download("templateuri.php", id, api.token()).body, "versiunea 2");
    EXPECT_EQ(findRow(api.list("templateuri.php"), id)["fisier_dimensiune"], 11);

    // After the delete, the listing is empty and the file is answered 404.
    ASSERT_TRUE(api.post("templateuri.php", "delete", {{"id", id}}).success());
    EXPECT_TRUE(api.list("templateuri.php").empty());
    EXPECT_EQ(api.download("templateuri.php", id, api.token()).status, 404);
}

} // namespace
