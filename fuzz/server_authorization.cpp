// Two subscribers behind one server, a super administrator (A) and one who is not (B), each with a
// record of every kind, files, images and saved content, all carrying a marker of their own. An
// input is a few requests, each two lines: "A POST clienti.php?action=update" (caller, method,
// script and query) and the body. Whatever the requests, an answer to one subscriber never
// carries the other's marker or the other's abonat_id, a request of one never changes a row of
// the other, and the global library changes only by the super administrator's hand.
#include "fuzz_check.h"
#include "server_store.h"

#include "accounts/accounts.h"
#include "common/secrets.h"
#include "http/dispatch.h"
#include "storage/storage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Whether `text` holds `marker`, found through a rolling hash: a plain search would hand the
// marker to libFuzzer's comparison hooks, which would then write it into inputs of the other
// subscriber and make a leak out of that subscriber's own text.
bool holds(std::string_view text, std::string_view marker)
{
    constexpr std::uint64_t base = 1099511628211ULL;
    const std::size_t length = marker.size();
    if (text.size() < length)
        return false;
    std::uint64_t wanted = 0;
    std::uint64_t window = 0;
    std::uint64_t highest = 1;
    for (std::size_t i = 0; i < length; ++i) {
        wanted = wanted * base + static_cast<unsigned char>(marker[i]);
        window = window * base + static_cast<unsigned char>(text[i]);
        if (i > 0)
            highest *= base;
    }
    for (std::size_t end = length;; ++end) {
        if (window == wanted)
            return true;
        if (end == text.size())
            return false;
        window = (window - highest * static_cast<unsigned char>(text[end - length])) * base +
                 static_cast<unsigned char>(text[end]);
    }
}

// A subscriber as the fuzz input names it.
struct Subscriber {
    std::string email;
    std::string password;
    std::string marker; // in every text, file and image seeded for the subscriber
    bool superadmin = false;
    std::int64_t id = 0;
    std::string token;
};

class Server : ServerStore {
public:
    Server()
    {
        for (Subscriber &subscriber : m_subscribers) {
            auto access = m_storage.lock();
            subscriber.id = insertAccount(access.db(),
                                          {.email = subscriber.email,
                                           .denumire = "Firma " + subscriber.marker,
                                           .superadmin = subscriber.superadmin,
                                           .passwordIsDefault = false},
                                          m_hasher.hash(subscriber.password, HashPurpose::OtherWork));
        }
        findSubscriberTables();
        for (std::size_t caller = 0; caller < m_subscribers.size(); ++caller)
            seed(caller);
    }

    // Fresh sessions for both: an input may have logged one out.
    void openSessions()
    {
        auto access = m_storage.lock();
        for (Subscriber &subscriber : m_subscribers)
            subscriber.token = m_sessions.open(access.db(), subscriber.id);
    }

    // One request of `caller` to /scrivela/api/TARGET, with the checks around it.
    void request(std::size_t caller, HttpMethod method, std::string_view target, const std::string &body)
    {
        const Subscriber &self = m_subscribers[caller];
        const Subscriber &other = m_subscribers[1 - caller];
        const std::string othersBefore = rowsOf(other);
        const std::string libraryBefore = libraryRows();

        const Reply reply = answer(caller, method, target, body);
        FUZZ_CHECK(reply.status != 500);

        // What the answer says, the images in it decoded.
        std::string said = reply.file ? reply.file->bytes : reply.envelope();
        if (!reply.file) {
            FUZZ_CHECK(Json::accept(said));
            const Json data = Json::parse(reply.data.text);
            checkOwners(data, self.id);
            if (data.is_object() && data.contains("imagine") && data["imagine"].is_string()) {
                const auto image = base64Decode(data["imagine"].get<std::string>());
                FUZZ_CHECK(image.has_value());
                said += *image;
            }
        }
        // The other's marker is a leak unless the caller wrote it into its own records itself.
        if (holds(said, other.marker))
            FUZZ_CHECK(holds(rowsOf(self) + libraryRows(), other.marker));

        FUZZ_CHECK(rowsOf(other) == othersBefore);
        if (!self.superadmin) {
            FUZZ_CHECK(libraryRows() == libraryBefore);
            FUZZ_CHECK(!(changesLibrary(target) && reply.success));
        }
    }

private:
    Reply answer(std::size_t caller, HttpMethod method, std::string_view target, const std::string &body)
    {
        const std::string_view script = target.substr(0, target.find('?'));
        const IncomingRequest request{
            .method = method,
            .script = std::string(script),
            .target = "/scrivela/api/" + std::string(target),
            .authorization = "Bearer " + m_subscribers[caller].token,
            .body = body,
            .clientAddress = "127.0.0.1",
        };
        return serve(request);
    }

    // Whether the request is one of the library's actions kept for a super administrator.
    static bool changesLibrary(std::string_view target)
    {
        if (!target.starts_with("templates_global.php?"))
            return false;
        try {
            const auto query = readQuery(std::string(target));
            const auto action = query.find("action");
            return action != query.end() &&
                   (action->second == "upload" || action->second == "update" || action->second == "delete");
        } catch (const std::exception &) {
            return false; // a query that cannot be read is refused before any action
        }
    }

    // Every abonat_id anywhere in an answer is the caller's.
    static void checkOwners(const Json &value, std::int64_t caller)
    {
        if (value.is_object()) {
            for (const auto &[key, item] : value.items()) {
                if (key == "abonat_id" && item.is_number_integer())
                    FUZZ_CHECK(item.get<std::int64_t>() == caller);
                checkOwners(item, caller);
            }
        } else if (value.is_array()) {
            for (const Json &item : value)
                checkOwners(item, caller);
        }
    }

    // The tables whose rows belong to a subscriber. Reset codes are left out: anyone may ask
    // for a code to be sent to an account's owner.
    void findSubscriberTables()
    {
        auto access = m_storage.lock();
        Statement tables = access.db().prepare(
            "SELECT m.name FROM sqlite_master m JOIN pragma_table_info(m.name) p "
            "WHERE m.type = 'table' AND p.name = 'abonat_id' AND m.name <> 'coduri_resetare' ORDER BY m.name");
        while (tables.step())
            m_subscriberTables.push_back(tables.text(0));
        FUZZ_CHECK(m_subscriberTables.size() > 10);
    }

    static void appendRows(std::string &out, Statement &statement)
    {
        while (statement.step()) {
            for (int column = 0; column < statement.columnCount(); ++column) {
                out += statement.isNull(column) ? std::string("\x01N") : statement.blob(column);
                out += '\x1f';
            }
            out += '\x1e';
        }
    }

    // Everything stored of one subscriber: the account and each of its rows.
    std::string rowsOf(const Subscriber &subscriber)
    {
        auto access = m_storage.lock();
        std::string out;
        Statement account = access.db().prepare("SELECT * FROM abonati WHERE id = ?");
        account.bindAll(subscriber.id);
        appendRows(out, account);
        for (const std::string &table : m_subscriberTables) {
            Statement rows = access.db().prepare("SELECT * FROM " + table + " WHERE abonat_id = ? ORDER BY rowid");
            rows.bindAll(subscriber.id);
            appendRows(out, rows);
        }
        return out;
    }

    // The global library, but for its download counter, which every subscriber moves.
    std::string libraryRows()
    {
        auto access = m_storage.lock();
        std::string out;
        Statement rows = access.db().prepare(
            "SELECT id, categorie, denumire, descriere, sursa_oficiala, tags, fisier_nume, fisier_mime, "
            "fisier_dimensiune, fisier_cheie, created_at, updated_at FROM templates_global ORDER BY id");
        appendRows(out, rows);
        return out;
    }

    // A record of every kind for the caller, each id taken from its answer for the next ones.
    void seed(std::size_t caller)
    {
        Subscriber &subscriber = m_subscribers[caller];
        {
            auto access = m_storage.lock();
            subscriber.token = m_sessions.open(access.db(), subscriber.id);
        }
        const std::string &marker = subscriber.marker;
        const std::string file = base64Encode("PK fisier " + marker);
        const std::string image = base64Encode(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + marker + marker);
        std::vector<std::pair<std::string, std::string>> ids;
        const auto add = [&](const std::string &target, std::string body, const char *name) {
            for (const auto &[key, value] : ids) {
                for (std::size_t at = body.find("{" + key + "}"); at != std::string::npos;
                     at = body.find("{" + key + "}"))
                    body.replace(at, key.size() + 2, value);
            }
            const Reply reply = answer(caller, HttpMethod::Post, target, body);
            FUZZ_CHECK(reply.success);
            const Json data = Json::parse(reply.data.text);
            if (name != nullptr)
                ids.emplace_back(name, std::to_string(data.at("id").get<std::int64_t>()));
        };
        const std::string text = "\"" + marker + "\"";
        add("clienti.php?action=add", R"({"denumire":)" + text + R"(,"note":)" + text + "}", "client");
        add("categorii.php?action=add", R"({"tip":"Service","obiect":)" + text + "}", "categorie");
        add("servicii.php?action=add", R"({"denumire":)" + text + "}", nullptr);
        add("module.php?action=add", R"({"titlu":)" + text + R"(,"continut":)" + text + "}", "modul");
        add("module_pv.php?action=add", R"({"titlu":)" + text + R"(,"continut":)" + text + "}", "modul_pv");
        add("module_adresa.php?action=add", R"({"titlu":)" + text + R"(,"continut":)" + text + "}", "modul_adresa");
        add("contracte.php?action=add",
            R"({"client_id":{client},"categorie_id":{categorie},"data_inceput":"2025-01-01","titlu":)" + text + "}",
            "contract");
        add("procese_verbale.php?action=add",
            R"({"client_id":{client},"contract_id":{contract},"data_pv":"2025-01-01","numar_pv":)" + text + "}", "pv");
        add("adrese.php?action=add", R"({"client_id":{client},"data_adresa":"2025-01-01","subiect":)" + text + "}",
            "adresa");
        add("documente.php?action=add", R"({"contract_id":{contract},"titlu":)" + text + "}", nullptr);
        add("contracte.php?action=save_content", R"({"contract_id":{contract},"continut":[{"text":)" + text + "}]}",
            nullptr);
        add("contracte.php?action=set_module",
            R"({"contract_id":{contract},"module":[{"modul_id":{modul},"ordine":1}]})", nullptr);
        add("procese_verbale.php?action=set_module", R"({"pv_id":{pv},"module":[{"modul_id":{modul_pv},"ordine":1}]})",
            nullptr);
        add("adrese.php?action=set_module",
            R"({"adresa_id":{adresa},"module":[{"modul_id":{modul_adresa},"ordine":1}]})", nullptr);
        add("documente_mele.php?action=upload",
            R"({"tip":"cerere","titlu":)" + text + R"(,"fisier_nume":"a.docx","fisier_base64":")" + file + "\"}",
            nullptr);
        add("templateuri.php?action=upload",
            R"({"tip":"contract","denumire":)" + text + R"(,"fisier_nume":"a.docx","fisier_base64":")" + file + "\"}",
            nullptr);
        add("auth.php?action=upload_semnatura", R"({"imagine":")" + image + "\"}", nullptr);
        add("auth.php?action=upload_stampila", R"({"imagine":")" + image + "\"}", nullptr);
        // The library is everyone's: what the administrator puts there carries no marker.
        if (subscriber.superadmin) {
            add("templates_global.php?action=upload",
                R"({"categorie":"contract","denumire":"Model","fisier_nume":"m.docx","fisier_base64":"eA=="})",
                nullptr);
        }
    }

    // Markers and passwords no input can be expected to guess.
    std::array<Subscriber, 2> m_subscribers{
        Subscriber{
            .email = "a@firma.ro", .password = "parola A 5c1e0b7d", .marker = "Mq7kA-3f9e1c", .superadmin = true},
        Subscriber{.email = "b@firma.ro", .password = "parola B 8d2a4f6c", .marker = "Mq7kB-3f9e1c"}};
    std::vector<std::string> m_subscriberTables;
};

// Inputs add rows and sessions, hence a fresh store now and then.
constexpr int inputsPerStore = 500;
constexpr int requestsPerInput = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Server &server = storeForNextInput<Server>(inputsPerStore);
    server.openSessions();

    std::string_view input(reinterpret_cast<const char *>(data), size);
    const auto nextLine = [&input]() {
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        return line;
    };
    for (int i = 0; i < requestsPerInput && !input.empty(); ++i) {
        std::string_view line = nextLine();
        const std::string body(nextLine());
        if (line.size() < 2 || (line[0] != 'A' && line[0] != 'B') || line[1] != ' ')
            continue;
        const std::size_t caller = line[0] == 'A' ? 0 : 1;
        line.remove_prefix(2);
        const std::optional<HttpMethod> method = methodOf(line);
        if (!method)
            continue;
        server.request(caller, *method, line.substr(line.find(' ') + 1), body);
    }
    return 0;
}
