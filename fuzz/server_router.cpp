// Whole requests through the router and every script, against a real SQLite store: the first
// line is "GET TARGET" or "POST TARGET", the rest the body. The caller is a subscriber (and
// super administrator, so that every action is reachable) with a valid session and one record
// of each kind, all numbered 1. Whatever comes in, the answer is an envelope; a 500 means an
// input that no check refused and that broke something further on.
#include "fuzz_check.h"
#include "server_store.h"

#include "accounts/accounts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

class Server : ServerStore {
public:
    Server()
    {
        {
            auto access = m_storage.lock();
            const std::int64_t abonat = insertAccount(
                access.db(),
                {.email = "fuzz@firma.ro", .denumire = "Firma", .superadmin = true, .passwordIsDefault = false},
                m_hasher.hash("parola fuzz", HashPurpose::OtherWork));
            m_token = m_sessions.open(access.db(), abonat);
        }
        for (const auto &[target, body] : firstRecords)
            FUZZ_CHECK(answer(HttpMethod::Post, target, std::string(body)).success);
    }

    Reply answer(HttpMethod method, std::string_view target, std::string body)
    {
        const std::string_view prefix = "/scrivela/api/";
        const std::string_view path = target.substr(0, target.find('?'));
        const std::string script(path.substr(std::min(prefix.size(), path.size())));
        const IncomingRequest request{
            .method = method,
            .script = path.starts_with(prefix) ? script : std::string(),
            .target = std::string(target),
            .authorization = "Bearer " + m_token,
            .body = body,
            .clientAddress = "127.0.0.1",
        };
        return serve(request);
    }

private:
    // One record of each kind, each the first of its table.
    static constexpr std::pair<std::string_view, std::string_view> firstRecords[] = {
        {"/scrivela/api/clienti.php?action=add", R"({"denumire":"Client"})"},
        {"/scrivela/api/categorii.php?action=add", R"({"tip":"Service","obiect":"IT"})"},
        {"/scrivela/api/servicii.php?action=add", R"({"denumire":"Oră"})"},
        {"/scrivela/api/module.php?action=add", R"({"titlu":"M","continut":"{{client_denumire}}"})"},
        {"/scrivela/api/module_pv.php?action=add", R"({"titlu":"M","continut":"T"})"},
        {"/scrivela/api/module_adresa.php?action=add", R"({"titlu":"M","continut":"T"})"},
        {"/scrivela/api/contracte.php?action=add", R"({"client_id":1,"data_inceput":"2025-01-01"})"},
        {"/scrivela/api/procese_verbale.php?action=add", R"({"client_id":1,"data_pv":"2025-01-01"})"},
        {"/scrivela/api/adrese.php?action=add", R"({"subiect":"S","data_adresa":"2025-01-01"})"},
        {"/scrivela/api/documente_mele.php?action=upload",
         R"({"tip":"cerere","titlu":"T","fisier_nume":"a.docx","fisier_base64":"eA=="})"},
        {"/scrivela/api/templates_global.php?action=upload",
         R"({"categorie":"contract","denumire":"T","fisier_nume":"a.docx","fisier_base64":"eA=="})"},
        {"/scrivela/api/templateuri.php?action=upload",
         R"({"tip":"contract","denumire":"T","fisier_nume":"a.docx","fisier_base64":"eA=="})"},
    };
    std::string m_token;
};

// Requests change the store, hence a fresh one now and then, which also keeps the session valid.
constexpr int requestsPerStore = 200;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Server &server = storeForNextInput<Server>(requestsPerStore);

    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, lineEnd);
    const std::string body(input.substr(std::min(lineEnd + 1, input.size())));
    const std::optional<HttpMethod> method = methodOf(line);
    if (!method)
        return 0;

    const Reply reply = server.answer(*method, line.substr(line.find(' ') + 1), body);
    FUZZ_CHECK(reply.status != 500);
    if (!reply.file)
        FUZZ_CHECK(Json::accept(reply.envelope()));
    return 0;
}
