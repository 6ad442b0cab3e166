// Bad input of every kind gets a clear refusal in the envelope, and the data stays as it was.

#include "server_fixture.h"

namespace {

// One request that must be refused. It is sent with method, target and body as written, with or
// without the subscriber's token, and must get the status and a message containing `message`; name
// only labels failures.
struct BadRequest {
    std::string name;
    std::string method;
    std::string target; // path and query under the server
    std::string body;
    // false sends no token, for the login cases and the missing-session case, which must be
    // answered without a session.
    bool withToken;
    // HTTP status the refusal must carry: 400 for bad content, 401 without a session, 404 for
    // unknown addresses, 405 for a wrong method, 413 for oversized input.
    int status;
    // An empty value matches any message, as find of an empty string answers 0.
    std::string message; // a part of the answer's message
};

std::string post(const std::string &script, const std::string &action)
{
    // Only the target is built; e.g. post("clienti.php", "add") gives
    // /scrivela/api/clienti.php?action=add, and the method comes from the case.
    return "/scrivela/api/" + script + "?action=" + action;
}

std::string bigBase64(std::size_t decodedBytes)
{
    // Four base64 characters decode to three bytes, and 'A' is a valid character, so this is
    // well-formed base64 of about decodedBytes bytes. For 16 MiB: 16777216 / 3 = 5592405 groups,
    // or 22369620 characters, decoding to 16777215 bytes. That is one short of 16 MiB but still
    // above 15 MB.
    return std::string(decodedBytes / 3 * 4, 'A');
}

// The table of cases, built around ids the test has created: c a contract, d a stored document, m
// a module, so requests naming them point at existing records.
std::vector<BadRequest> badRequests(std::int64_t contract, std::int64_t document, std::int64_t module)
{
    // Ids are turned into text once, for splicing into raw JSON bodies and query strings.
    const std::string c = std::to_string(contract);
    const std::string d = std::to_string(document);
    const std::string m = std::to_string(module);
    // An upload body cut off after "fisier_nume":; each file case appends its name and, if any,
    // "fisier_base64" to close it.
    const std::string fileBody = R"({"tip":"cerere","titlu":"T","fisier_nume":)";
    return {
        // malformed bodies
        {"malformed JSON", "POST", post("clienti.php", "add"), R"({"denumire": "A")", true, 400, "nu este JSON valid"},
        {"JSON list instead of object", "POST", post("clienti.php", "add"), R"([{"denumire": "A"}])", true, 400,
         "obiect JSON"},
        {"JSON text instead of object", "POST", post("clienti.php", "add"), R"("denumire")", true, 400, "obiect JSON"},
        {"empty body", "POST", post("clienti.php", "add"), "", true, 400, "Corpul cererii lipsește"},
        {"invalid UTF-8", "POST", post("clienti.php", "add"), "{\"denumire\": \"\xC3\x28\"}", true, 400,
         "nu este JSON valid"},
        {"number beyond a double", "POST", post("clienti.php", "add"), R"({"denumire":"x","cif":1e400})", true, 400,
         "„cif” conține un număr în afara intervalului permis"},
        {"negative number beyond a double inside content", "POST", post("contracte.php", "save_content"),
         R"({"contract_id": )" + c + R"(, "continut": [{"titlu": "T", "valoare": -2e308}]})", true, 400,
         "„valoare” conține un număr în afara intervalului permis"},
        {"NUL in a record's text", "POST", post("clienti.php", "add"), R"({"denumire":"A\u0000B"})", true, 400,
         "„denumire” conține caracterul NUL"},
        {"NUL in a login address", "POST", post("auth.php", "login"),
         R"({"email":"a\u0000@b.ro","parola":"secret123"})", false, 400, "„email” conține caracterul NUL"},
        {"NUL in a file name", "POST", post("documente_mele.php", "upload"),
         fileBody + R"("a\u0000.docx","fisier_base64":"eA=="})", true, 400, "„fisier_nume” conține caracterul NUL"},
        {"NUL in a password", "POST", post("auth.php", "login"), R"({"email":"a@b.ro","parola":"secret\u0000123"})",
         false, 400, "„parola” conține caracterul NUL"},
        {"NUL in a new password", "POST", post("auth.php", "change_password"),
         R"({"parola_veche":"secret123","parola_noua":"parola\u0000noua"})", true, 400,
         "„parola_noua” conține caracterul NUL"},
        {"NUL in a module's text", "POST", post("module_pv.php", "add"), R"({"titlu":"M","continut":"a\u0000b"})", true,
         400, "„continut” conține caracterul NUL"},
        {"NUL in a section of saved content", "POST", post("contracte.php", "save_content"),
         R"({"contract_id": )" + c + R"(, "continut": [{"titlu": "T", "continut": "a\u0000b"}]})", true, 400,
         "„continut” conține caracterul NUL"},
        {"NUL in a nested key of saved content", "POST", post("contracte.php", "save_content"),
         R"({"contract_id": )" + c + R"(, "continut": [{"nota": [1, {"x\u0000": "z"}]}]})", true, 400,
         "„continut” conține caracterul NUL"},
        {"nesting too deep", "POST", post("clienti.php", "add"), std::string(200, '[') + std::string(200, ']'), true,
         400, "prea adâncă"},
        // wrong types
        {"name as number", "POST", post("clienti.php", "add"), R"({"denumire": 5})", true, 400,
         "„denumire” trebuie să fie text"},
        {"client id as text", "POST", post("contracte.php", "add"),
         R"({"client_id": "12", "data_inceput": "2025-01-01"})", true, 400,
         "„client_id” trebuie să fie un număr întreg"},
        {"id as fraction", "POST", post("clienti.php", "delete"), R"({"id": 1.5})", true, 400,
         "„id” trebuie să fie un identificator"},
        {"id negative", "POST", post("clienti.php", "delete"), R"({"id": -3})", true, 400,
         "„id” trebuie să fie un identificator"},
        {"flag as text", "POST", post("contracte.php", "update"), R"({"id": )" + c + R"(, "aplica_semnatura": "1"})",
         true, 400, "true sau false"},
        {"amount as text", "POST", post("contracte.php", "update"), R"({"id": )" + c + R"(, "valoare_totala": "1500"})",
         true, 400, "trebuie să fie un număr"},
        {"impossible date", "POST", post("contracte.php", "update"),
         R"({"id": )" + c + R"(, "data_inceput": "2025-02-30"})", true, 400, "AAAA-LL-ZZ"},
        {"date in another format", "POST", post("contracte.php", "update"),
         R"({"id": )" + c + R"(, "data_sfarsit": "31.12.2025"})", true, 400, "AAAA-LL-ZZ"},
        {"status outside vocabulary", "POST", post("contracte.php", "update"),
         R"({"id": )" + c + R"(, "status": "pierdut"})", true, 400, "valoare nepermisă"},
        {"month out of range", "POST", post("contracte.php", "update"),
         R"({"id": )" + c + R"(, "luna_regenerare": 13})", true, 400, "intervalului permis"},
        {"content not a list", "POST", post("contracte.php", "save_content"),
         R"({"contract_id": )" + c + R"(, "continut": "text"})", true, 400, "listă de obiecte"},
        {"content of texts", "POST", post("contracte.php", "save_content"),
         R"({"contract_id": )" + c + R"(, "continut": ["a"]})", true, 400, "listă de obiecte"},
        {"module list not a list", "POST", post("contracte.php", "set_module"),
         R"({"contract_id": )" + c + R"(, "module": {}})", true, 400, "trebuie să fie o listă"},
        {"module entry without order", "POST", post("contracte.php", "set_module"),
         R"({"contract_id": )" + c + R"(, "module": [{"modul_id": )" + m + "}]}", true, 400, "„modul_id” și „ordine”"},
        {"same module twice", "POST", post("contracte.php", "set_module"),
         R"({"contract_id": )" + c + R"(, "module": [{"modul_id": )" + m + R"(, "ordine": 0}, {"modul_id": )" + m +
             R"(, "ordine": 1}]})",
         true, 400, "de mai multe ori"},
        {"text too long", "POST", post("clienti.php", "add"), R"({"denumire": ")" + std::string(600, 'x') + R"("})",
         true, 400, "depășește"},
        // missing keys
        {"contract without client", "POST", post("contracte.php", "add"), R"({"data_inceput": "2025-01-01"})", true,
         400, "„client_id” este obligatoriu"},
        {"contract without start date", "POST", post("contracte.php", "update"),
         R"({"id": )" + c + R"(, "data_inceput": null})", true, 400, "„data_inceput” este obligatoriu"},
        {"client with blank name", "POST", post("clienti.php", "add"), R"({"denumire": "   "})", true, 400,
         "nu poate fi gol"},
        {"update without id", "POST", post("clienti.php", "update"), R"({"denumire": "A"})", true, 400,
         "„id” este obligatoriu"},
        {"content without document", "GET", "/scrivela/api/contracte.php?action=get_content", "", true, 400,
         "„contract_id”"},
        {"document id not a number", "GET", "/scrivela/api/contracte.php?action=get_content&contract_id=1%20OR%201=1",
         "", true, 400, "„contract_id”"},
        {"parameter given twice", "GET",
         "/scrivela/api/contracte.php?action=get_content&contract_id=" + c + "&contract_id=" + c, "", true, 400,
         "apare de mai multe ori"},
        {"broken percent encoding", "GET", "/scrivela/api/contracte.php?action=get_content&contract_id=%G1", "", true,
         400, "nu este codificată corect"},
        {"NUL in a search", "GET", "/scrivela/api/documente_mele.php?action=list&q=a%00b", "", true, 400,
         "caractere nepermise"},
        {"invalid UTF-8 in a search", "GET", "/scrivela/api/documente_mele.php?action=list&q=a%C3%28", "", true, 400,
         "caractere nepermise"},
        {"overlong UTF-8 in a filter", "GET", "/scrivela/api/templates_global.php?action=list&categorie=%C0%AF", "",
         true, 400, "caractere nepermise"},
        {"invalid UTF-8 in a parameter name", "GET", "/scrivela/api/clienti.php?action=list&%FF=1", "", true, 400,
         "caractere nepermise"},
        {"login without password", "POST", post("auth.php", "login"), R"({"email": "a@b.ro"})", false, 400,
         "„parola” este obligatoriu"},
        // unknown addresses
        {"unknown script", "GET", "/scrivela/api/facturi.php?action=list", "", true, 404, "Script necunoscut"},
        {"script with a path", "GET", "/scrivela/api/../clienti.php?action=list", "", true, 404, ""},
        {"unknown action", "GET", "/scrivela/api/clienti.php?action=export", "", true, 404,
         "Acțiune necunoscută: export."},
        {"missing action", "GET", "/scrivela/api/clienti.php", "", true, 400, "Lipsește parametrul „action”"},
        {"action with the wrong method", "GET", "/scrivela/api/clienti.php?action=add&denumire=X", "", true, 405,
         "se apelează cu POST"},
        {"path outside the API", "GET", "/admin", "", true, 404, "Adresă necunoscută"},
        // sessions
        {"missing token", "POST", post("clienti.php", "add"), R"({"denumire": "A"})", false, 401,
         "Autentificare necesară"},
        // files and images
        {"file name with a slash", "POST", post("documente_mele.php", "upload"),
         fileBody + R"("../../etc/passwd","fisier_base64":"eA=="})", true, 400, "Numele fișierului nu este valid"},
        {"file name with a backslash", "POST", post("documente_mele.php", "upload"),
         fileBody + R"("..\\windows\\a.docx","fisier_base64":"eA=="})", true, 400, "Numele fișierului nu este valid"},
        {"file name of dots", "POST", post("templateuri.php", "upload"),
         R"({"tip":"contract","denumire":"T","fisier_nume":"..","fisier_base64":"eA=="})", true, 400,
         "Numele fișierului nu este valid"},
        {"file name on replace", "POST", post("documente_mele.php", "upload_blob"),
         R"({"id": )" + d + R"(,"fisier_nume":"a/b.docx","fisier_base64":"eA=="})", true, 400,
         "Numele fișierului nu este valid"},
        {"file as invalid base64", "POST", post("documente_mele.php", "upload"),
         fileBody + R"("a.docx","fisier_base64":"@@@@"})", true, 400, "base64 valid"},
        {"file base64 with line breaks", "POST", post("documente_mele.php", "upload"),
         fileBody + R"("a.docx","fisier_base64":"eHh4\neHh4"})", true, 400, "base64 valid"},
        {"file name without content", "POST", post("documente_mele.php", "upload"), fileBody + R"("a.docx"})", true,
         400, "ambele câmpuri"},
        {"file larger than 15 MB", "POST", post("documente_mele.php", "upload"),
         fileBody + R"("a.docx","fisier_base64":")" + bigBase64(16 * 1024 * 1024) + R"("})", true, 413, "15 MB"},
        {"signature as invalid base64", "POST", post("auth.php", "upload_semnatura"), R"({"imagine":"nu e base64!"})",
         true, 400, "base64 valid"},
        {"signature that is not an image", "POST", post("auth.php", "upload_semnatura"),
         R"({"imagine":"YWNlc3RhIGVzdGUgdW4gdGV4dA=="})", true, 400, "nu este o imagine"},
        {"stamp that is a PDF", "POST", post("auth.php", "upload_stampila"),
         R"({"imagine":"JVBERi0xLjQKJcOkw7zDtsOf"})", true, 400, "nu este o imagine"},
        {"oversized body", "POST", post("clienti.php", "add"),
         R"({"denumire":")" + std::string(25 * 1024 * 1024, 'x') + R"("})", true, 413, "dimensiunea maximă"},
    };
}

// Adds nothing to ServerTest, whose server() and newSubscriber() the tests use.
class BadInputTest : public ServerTest {};

TEST_F(BadInputTest, EveryBadRequestIsRefusedClearlyAndChangesNothing)
{
    Subscriber subscriber = newSubscriber();
    const ApiClient &api = subscriber.api;
    // A client, contract, stored document and module are made first, so the cases that name them
    // reach existing data, and the snapshot holds something that could change.
    const std::int64_t contract = testdata::addContract(api, testdata::addClient(api));
    const std::int64_t document = testdata::uploadDocument(api, "Document", "conținut");
    const std::int64_t module = testdata::addModule(api, "module.php");
    // Content saved now gives the save_content cases a stored value that must survive them.
    ASSERT_TRUE(
        api.post("contracte.php", "save_content", {{"contract_id", contract}, {"continut", {{{"titlu", "Păstrat"}}}}})
            .success());
    // Taken once after setup and compared once after all cases, so a case that changes data fails
    // the test without being named.
    const Json before = testdata::snapshot(api);

    // The cases run in order on one session; a case that did change data would also alter what
    // later cases act on.
    for (const BadRequest &bad : badRequests(contract, document, module)) {
        const ApiResponse response = api.raw(bad.method, bad.target, bad.body, bad.withToken);
        // Each failure names the case, since all cases share this loop.
        EXPECT_EQ(response.status, bad.status) << bad.name << ": " << response.describe();
        // ASSERT stops at the first answer that is not a JSON object, as the checks below index
        // into it.
        ASSERT_TRUE(response.json.is_object()) << bad.name << ": the refusal is an envelope: " << response.describe();
        EXPECT_EQ(response.json["success"], false) << bad.name;
        // The data key must be present and null, not merely missing.
        EXPECT_TRUE(response.json.contains("data") && response.json["data"].is_null()) << bad.name;
        EXPECT_FALSE(response.message().empty()) << bad.name;
        // For the script-with-a-path case the message is empty, so only the non-empty check above
        // constrains its text.
        EXPECT_NE(response.message().find(bad.message), std::string::npos)
            << bad.name << ": message '" << response.message() << "' lacks '" << bad.message << "'";
    }
    EXPECT_EQ(testdata::snapshot(api), before);
    // The stored file is read back apart from the snapshot, since the upload_blob case names this
    // document.
    EXPECT_EQ(api.download("documente_mele.php", document, api.token()).body, "conținut");
}

TEST_F(BadInputTest, WrongTokensAreRefusedLikeAMissingSession)
{
    Subscriber subscriber = newSubscriber();
    // Taken before the forged requests and compared after, so any add that got through shows up.
    const Json before = testdata::snapshot(subscriber.api);
    // Four wrong tokens: 64 '0' characters, a short text, the real token with a character
    // appended, and the real token's first 63 characters followed by 'G'.
    for (const std::string &token : {std::string(64, '0'), std::string("abc"), subscriber.api.token() + "0",
                                     subscriber.api.token().substr(0, 63) + "G"}) {
        // The forged client is given the token directly, without logging in.
        const ApiClient forged(server().port(), token);
        // A write is sent, so an add that got through despite the wrong token would show in the
        // snapshot.
        const ApiResponse response = forged.post("clienti.php", "add", {{"denumire", "Intrus"}});
        // The token is printed on failure to tell which of the four cases failed.
        EXPECT_EQ(response.status, 401) << token;
        EXPECT_FALSE(response.success());
        // Every wrong token gets the same exact message, the one for an absent or expired session.
        EXPECT_EQ(response.message(), "Sesiunea a expirat sau nu este validă. Autentificați-vă din nou.");
        // A download with the forged token is refused with 401 too, whatever document id 1 is.
        EXPECT_EQ(forged.download("documente_mele.php", 1, token).status, 401);
    }
    EXPECT_EQ(testdata::snapshot(subscriber.api), before);
}

} // namespace
