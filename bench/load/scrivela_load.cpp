// scrivela-load: a load test of scrivela-server as the application uses it.
//
// It starts real server processes (one on a SQLite data folder, or several on one PostgreSQL
// database), creates subscriber accounts, changes their first passwords, then runs concurrent
// workers for a fixed time. Each worker belongs to one subscriber, talks to one server process
// over its own keep-alive connection and mixes logins, lists, adds, content saves, uploads and
// downloads. Every answer is checked: an HTTP answer arrived, the envelope says success, lists
// hold only the reading subscriber's records (each record carries a subscriber-unique marker)
// and every record this worker added, downloads give back exactly the uploaded bytes. After the
// run every server process is asked for each subscriber's records, and the database itself is
// counted, against what the workers saw acknowledged.
//
// With --login-once each worker logs in once, as a provider's users stay logged in, and then only
// works: the logins are reported on their own, beside the work.
//
// A second mode (--list-contracts N) times the contract list of one subscriber with N contracts
// over one keep-alive connection, the way the register screen reads it.
//
// Exit status: 0 when every check held, 1 when any failed, 2 on bad arguments or set-up errors.

#include "http_api.h"
#include "load_stats.h"
#include "server_process.h"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The JSON the HTTP client has already read every answer into: read once, not twice.
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------------------------------------
// Options

struct Options {
    // Exported by `main` as `SCRIVELA_SERVER_BIN` before either mode runs.
    std::string serverBin;
    std::string database; // empty: SQLite in a temporary data folder
    std::string label;
    int servers = 1;
    // One thread per worker; each worker holds its own keep-alive connection.
    int workers = 16;
    int subscribers = 4;
    double seconds = 60;
    int maxAdds = 150; // per worker and kind of record, so that lists stay a realistic size
    // Each worker's generator is seeded from this and its index, so a given seed repeats each
    // worker's sequence of choices, though not the timings.
    unsigned seed = 1;
    int listContracts = 0; // > 0: the contract-list timing mode
    // Timed reads in the contract-list mode, counted after 20 untimed warm-up reads.
    int listRequests = 500;
    std::string summaryFile;
    bool loginOnce = false; // each worker logs in once, then only works
};

// Status 2 marks bad arguments, apart from the 1 of failed checks.
[[noreturn]] void usage(const std::string &problem)
{
    std::cerr << "scrivela-load: " << problem << "\n"
              << "usage: scrivela-load --server-bin PATH [--database postgresql://...] [--servers N]\n"
              << "                     [--workers N] [--subscribers N] [--seconds S] [--max-adds N] [--seed N]\n"
              << "                     [--label TEXT] [--summary FILE.json] [--login-once]\n"
              << "       scrivela-load --server-bin PATH --list-contracts N [--requests N] [--summary FILE.json]\n";
    std::exit(2);
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Advances `i` past the value, so the loop does not read it again as an option name.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(name + " needs a value");
            return argv[++i];
        };
        // The whole text must parse as a number within [low, high]. For example "12x" stops at 2
        // of 3 characters and is refused. Integer options truncate, so "--workers 2.9" gives 2.
        // The seed's upper bound of 4e9 fits an unsigned 32-bit value.
        const auto number = [&](double low, double high) {
            const std::string text = value();
            std::size_t used = 0;
            double parsed = 0;
            // `std::stod` throws on text that is no number or out of range; `used = 0` turns that
            // into the usage error below.
            try {
                parsed = std::stod(text, &used);
            } catch (const std::exception &) {
                used = 0;
            }
            if (used != text.size() || parsed < low || parsed > high)
                usage(name + " expects a number from " + std::to_string(low) + " to " + std::to_string(high));
            return parsed;
        };
        if (name == "--login-once")
            options.loginOnce = true;
        else if (name == "--server-bin")
            options.serverBin = value();
        else if (name == "--database")
            options.database = value();
        else if (name == "--label")
            options.label = value();
        else if (name == "--servers")
            options.servers = static_cast<int>(number(1, 8));
        else if (name == "--workers")
            options.workers = static_cast<int>(number(1, 256));
        else if (name == "--subscribers")
            options.subscribers = static_cast<int>(number(1, 64));
        else if (name == "--seconds")
            options.seconds = number(0.5, 3600);
        else if (name == "--max-adds")
            options.maxAdds = static_cast<int>(number(1, 100000));
        else if (name == "--seed")
            options.seed = static_cast<unsigned>(number(0, 4e9));
        else if (name == "--list-contracts")
            options.listContracts = static_cast<int>(number(1, 100000));
        else if (name == "--requests")
            options.listRequests = static_cast<int>(number(1, 1000000));
        else if (name == "--summary")
            options.summaryFile = value();
        else
            usage("unknown option " + name);
    }
    if (options.serverBin.empty())
        usage("--server-bin is required");
    // SQLite data goes to one folder that only one process may use, so several servers need
    // PostgreSQL.
    if (options.database.empty() && options.servers > 1)
        usage("a SQLite data folder serves one process: several servers need --database");
    // The label heads the printed report and the summary file, e.g. "PostgreSQL, 3 servers".
    if (options.label.empty())
        options.label = options.database.empty() ? "SQLite, 1 server"
                                                 : "PostgreSQL, " + std::to_string(options.servers) + " servers";
    return options;
}

// ---------------------------------------------------------------------------------------------
// Request kinds and their figures

enum Kind {
    // The order of the kinds indexes both `Figures::latencyMs` and the names in `kindName`, so
    // they must stay in step. `KindCount` must stay last, since it sizes both arrays.
    Login,
    ListClients,
    ListContracts,
    ListDocuments,
    AddClient,
    AddContract,
    SaveContent,
    GetContent,
    Upload,
    Download,
    KindCount
};

// `kind` must be below `KindCount`; the array is indexed without a check.
const char *kindName(int kind)
{
    static const char *names[KindCount] = {"login",      "list clients", "list contracts", "list documents",
                                           "add client", "add contract", "save content",   "get content",
                                           "upload",     "download"};
    return names[kind];
}

// Each worker fills its own `Figures` on its own thread; `loadRun` merges them only after every
// thread is joined, so no locking is needed.
struct Figures {
    std::vector<double> latencyMs[KindCount];
    long errors = 0;
    std::vector<std::string> errorSamples;

    // Every failure is counted, but only the first 20 texts are kept for printing.
    void fail(const std::string &what)
    {
        ++errors;
        if (errorSamples.size() < 20)
            errorSamples.push_back(what);
    }

    // Takes the other's samples and texts; the sample cap of 20 holds across merges too, so later
    // workers' texts are dropped once it is full.
    void merge(Figures &&other)
    {
        for (int kind = 0; kind < KindCount; ++kind)
            latencyMs[kind].insert(latencyMs[kind].end(), other.latencyMs[kind].begin(), other.latencyMs[kind].end());
        errors += other.errors;
        for (auto &sample : other.errorSamples)
            if (errorSamples.size() < 20)
                errorSamples.push_back(std::move(sample));
    }
};

// ---------------------------------------------------------------------------------------------
// A connection to one server process, checking the transport and the envelope of every answer

struct Answer {
    // True only for an HTTP 200 answer and, for JSON calls, an envelope whose `success` is `true`.
    bool ok = false;
    Json data;        // the envelope's data (JSON calls)
    std::string body; // the raw body (downloads)
};

// Wraps one `HttpApi` kept open for keep-alive, and checks each answer before handing it on. Each
// worker owns one; it is not shared between threads.
class Connection {
public:
    explicit Connection(int port) : m_api(port) { m_api.keepConnectionOpen(); }

    void setToken(std::string token) { m_api.setToken(std::move(token)); }
    [[nodiscard]] const std::string &token() const { return m_api.token(); }

    // A JSON call; the envelope must say `success: true`.
    Answer call(Figures &figures, int kind, const std::string &method, const std::string &target, const Json *body,
                bool withToken = true)
    {
        // The latency covers only `raw`, and it is recorded before any check, so failed requests
        // are timed too.
        const auto start = Clock::now();
        ApiResponse response = m_api.raw(method, target, body ? body->dump() : "{}", withToken);
        record(figures, kind, start);
        Answer answer;
        if (!answered(figures, kindName(kind), response))
            return answer;
        Json &envelope = response.json;
        // Only a literal JSON `true` passes: a missing field, `false` or `1` all count as a
        // failure.
        if (!envelope.is_object() || envelope.value("success", Json()) != Json(true)) {
            figures.fail(std::string(kindName(kind)) + ": envelope without success: " + response.body.substr(0, 200));
            return answer;
        }
        answer.ok = true;
        // A missing `data` leaves `answer.data` null, which callers then reject as "not a list" or
        // "no id".
        if (const auto data = envelope.find("data"); data != envelope.end())
            answer.data = std::move(*data);
        return answer;
    }

    // A plain download: the body is the file.
    Answer download(Figures &figures, const std::string &target)
    {
        const auto start = Clock::now();
        // Sent without the token header: `Worker::download` puts the token into the query string
        // instead.
        ApiResponse response = m_api.raw("GET", target, {}, false);
        record(figures, Download, start);
        Answer answer;
        if (!answered(figures, kindName(Download), response))
            return answer;
        answer.ok = true;
        answer.body = std::move(response.body);
        return answer;
    }

private:
    static void record(Figures &figures, int kind, Clock::time_point start)
    {
        figures.latencyMs[kind].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // Whether an HTTP 200 answer arrived; else the failure is counted.
    static bool answered(Figures &figures, const std::string &kind, const ApiResponse &response)
    {
        // Status 0 means no HTTP answer came at all; `error` then holds the transport's reason.
        if (response.status == 0)
            figures.fail(kind + ": no answer (" + response.error + ")");
        else if (response.status != 200)
            figures.fail(kind + ": HTTP " + std::to_string(response.status) + " " + response.body.substr(0, 200));
        return response.status == 200;
    }

    HttpApi m_api;
};

// For example, ("clienti.php", "list") gives "/scrivela/api/clienti.php?action=list". A `query`
// must begin with "&".
std::string api(const std::string &script, const std::string &action, const std::string &query = {})
{
    return "/scrivela/api/" + script + "?action=" + action + query;
}

// ---------------------------------------------------------------------------------------------
// Servers, accounts

struct Account {
    std::string email;
    std::string password;
    // The subscriber's id from the first login, compared with the `abonat` id at each login and
    // with `abonat_id` in lists and database rows.
    std::int64_t id = 0;
};

// Owns the server processes. The same storage arguments go to each server and to `create-account`,
// so all of them work on one store.
class Fleet {
public:
    Fleet(const Options &options, const std::filesystem::path &folder) : m_folder(folder)
    {
        // With SQLite, the data folder is "data" inside the temporary folder; `countRows` later
        // opens the database file there.
        if (options.database.empty())
            m_storage = {"--data", (folder / "data").string()};
        else
            m_storage = {"--database", options.database};
    }

    // Server i writes its log to "server<i>.log" in the temporary folder.
    void start(int count)
    {
        for (int i = 0; i < count; ++i)
            m_servers.push_back(std::make_unique<ServerProcess>(
                ServerProcess::Options{m_storage, m_folder / ("server" + std::to_string(i) + ".log")}));
    }

    // Releases every `ServerProcess`; `loadRun` reads the database only after this.
    void stop() { m_servers.clear(); }

    // `at` throws `std::out_of_range` for an index past the started servers.
    [[nodiscard]] int port(int server) const { return m_servers.at(static_cast<std::size_t>(server))->port(); }
    [[nodiscard]] int count() const { return static_cast<int>(m_servers.size()); }
    [[nodiscard]] const std::vector<std::string> &storage() const { return m_storage; }

    // `create-account`, before or beside the servers; answers the generated first password.
    std::string createAccount(const std::string &email, const std::string &denumire) const
    {
        std::vector<std::string> arguments{"create-account"};
        arguments.insert(arguments.end(), m_storage.begin(), m_storage.end());
        arguments.insert(arguments.end(), {"--email", email, "--denumire", denumire});
        const CommandResult result = runServerCommand(arguments);
        // The generated password is taken to be the last line the command prints; no output counts
        // as failure even with exit code 0.
        if (result.exitCode != 0 || result.outLines().empty())
            throw std::runtime_error("create-account " + email + " failed: " + result.err);
        return result.outLines().back();
    }

private:
    std::filesystem::path m_folder;
    std::vector<std::string> m_storage;
    std::vector<std::unique_ptr<ServerProcess>> m_servers;
};

// Logs in with the first password and changes it, as the application makes a new user do.
Account activate(int port, const std::string &email, const std::string &firstPassword, const std::string &newPassword)
{
    // Failures here turn into exceptions, so set-up problems end the run with status 2 instead of
    // counting as run errors.
    Figures figures;
    Connection connection(port);
    const Json login{{"email", email}, {"parola", firstPassword}};
    const Answer first = connection.call(figures, Login, "POST", api("auth.php", "login"), &login, false);
    // A new account's first login must report `parola_default` as true, meaning it still holds its
    // generated password.
    if (!first.ok || first.data.value("parola_default", false) != true)
        throw std::runtime_error("first login of " + email + " failed: " +
                                 (figures.errorSamples.empty() ? first.data.dump() : figures.errorSamples.front()));
    // The first login's session authorises the password change.
    connection.setToken(first.data["token"].get<std::string>());
    const Json change{{"parola_veche", firstPassword}, {"parola_noua", newPassword}};
    if (!connection.call(figures, Login, "POST", api("auth.php", "change_password"), &change).ok)
        throw std::runtime_error("password change of " + email + " failed: " + figures.errorSamples.front());
    return Account{email, newPassword, first.data["abonat"]["id"].get<std::int64_t>()};
}

// ---------------------------------------------------------------------------------------------
// Workers

// What one worker saw acknowledged.
struct Ledger {
    // Holds markers, so the final checks can look each one up in lists by its text.
    std::vector<std::string> clients;   // denumire of each acknowledged client
    std::vector<std::string> contracts; // titlu of each acknowledged contract
    std::vector<std::string> documents; // titlu of each acknowledged upload
};

struct WorkerSetup {
    int index = 0;
    int subscriber = 0;
    int port = 0;
    Account account;
    std::string run;
    int maxAdds = 0;
    unsigned seed = 0;
    bool loginOnce = false;
};

class Worker {
public:
    // `m_connection` and `m_random` read `m_setup` in their initialisers. This works only because
    // `m_setup` is declared before them.
    explicit Worker(WorkerSetup setup) : m_setup(std::move(setup)), m_connection(m_setup.port), m_random(m_setup.seed)
    {}

    // A relaxed load suffices: `stop` is only a flag, and `join` orders everything the worker
    // wrote before `loadRun` reads it.
    void run(const std::atomic<bool> &stop)
    {
        logIn();
        while (!stop.load(std::memory_order_relaxed))
            step();
    }

    // Public so that `loadRun` can merge them, which it does only after the thread is joined.
    Figures figures;
    Ledger ledger;

private:
    struct OwnContract {
        std::int64_t id;
        Json content; // the content last saved, null before the first save
    };

    // The serial is incremented first, so a worker's first marker ends in "-1". For example, run
    // "LBa1", subscriber 2, worker 6, third marker: "LBa1-s2-w6-3".
    std::string nextMarker() { return load::marker(m_setup.run, m_setup.subscriber, m_setup.index, ++m_serial); }

    void step()
    {
        // A worker whose login failed (already counted as an error) logs in again before anything
        // else, as the application would, instead of piling up refusals of a missing session.
        if (m_connection.token().empty()) {
            logIn();
            return;
        }
        // Weights of the mix, in percent: reads dominate, as in the application. A worker that
        // logs in once draws from the rest.
        static const std::pair<Kind, int> mix[] = {{Login, 1},         {ListClients, 14}, {ListContracts, 14},
                                                   {ListDocuments, 8}, {AddClient, 10},   {AddContract, 10},
                                                   {SaveContent, 17},  {Upload, 8},       {Download, 18}};
        // The weights add up to 100 over draws 0..99. With `loginOnce`, draws start at 1, past the
        // Login slot, which takes only draw 0. For example, draw 30 leaves 29 after Login, 15
        // after clients and 1 after contracts, which falls in documents' 8.
        const int logins = m_setup.loginOnce ? mix[0].second : 0;
        int draw = std::uniform_int_distribution<int>(logins, 99)(m_random);
        // Since the weights cover 0..99, the loop always picks a kind; this value is never what
        // remains.
        Kind kind = Login;
        for (const auto &[candidate, weight] : mix) {
            if (draw < weight) {
                kind = candidate;
                break;
            }
            draw -= weight;
        }
        switch (kind) {
        case Login:
            logIn();
            break;
        case ListClients:
            checkList(ListClients, "clienti.php", "denumire", ledger.clients);
            break;
        case ListContracts:
            checkList(ListContracts, "contracte.php", "titlu", ledger.contracts);
            break;
        case ListDocuments:
            checkList(ListDocuments, "documente_mele.php", "titlu", ledger.documents);
            break;
        // Past `maxAdds`, the turn becomes a list read, so the request rate stays the same while
        // lists stop growing.
        case AddClient:
            if (static_cast<int>(m_clientIds.size()) < m_setup.maxAdds)
                addClient();
            else
                checkList(ListClients, "clienti.php", "denumire", ledger.clients);
            break;
        case AddContract:
            // A contract needs one of this worker's clients, so the first such turn adds a client
            // instead.
            if (m_clientIds.empty())
                addClient();
            else if (static_cast<int>(m_contracts.size()) < m_setup.maxAdds)
                addContract();
            else
                checkList(ListContracts, "contracte.php", "titlu", ledger.contracts);
            break;
        case SaveContent:
            // Without a contract to fill, this turn makes the missing client or contract first.
            if (m_contracts.empty())
                m_clientIds.empty() ? addClient() : addContract();
            else
                saveContent();
            break;
        case Upload:
            // The cap is at least 1, so `m_documents` is never empty when `download` is chosen
            // here.
            if (static_cast<int>(m_documents.size()) < m_setup.maxAdds)
                upload();
            else
                download();
            break;
        case Download:
            m_documents.empty() ? upload() : download();
            break;
        // Only `KindCount` is left, and the draw never yields it.
        default:
            break;
        }
    }

    // A failed login leaves the previous token in place; an empty token makes `step` retry the
    // login on the next turn.
    void logIn()
    {
        const Json body{{"email", m_setup.account.email}, {"parola", m_setup.account.password}};
        const Answer answer = m_connection.call(figures, Login, "POST", api("auth.php", "login"), &body, false);
        if (!answer.ok)
            return;
        // The session must belong to this account's subscriber. Otherwise it is counted as a
        // failure and its token is not used.
        const Json abonat = answer.data.value("abonat", Json());
        if (!abonat.is_object() || abonat.value("id", Json()) != Json(m_setup.account.id) ||
            !answer.data["token"].is_string()) {
            figures.fail("login of " + m_setup.account.email +
                         " answered another subscriber: " + answer.data.dump().substr(0, 200));
            return;
        }
        // The new session is the one the following requests use.
        m_connection.setToken(answer.data["token"].get<std::string>());
    }

    // The list must hold only this subscriber's records, and each record this worker added
    // exactly once.
    void checkList(Kind kind, const std::string &script, const std::string &field, const std::vector<std::string> &mine)
    {
        // An answer that failed at transport or envelope level is already counted by `call`.
        const Answer answer = m_connection.call(figures, kind, "GET", api(script, "list"), nullptr);
        if (!answer.ok)
            return;
        if (!answer.data.is_array()) {
            figures.fail(std::string(kindName(kind)) + ": data is not a list");
            return;
        }
        std::map<std::string, int> seen;
        for (const Json &row : answer.data) {
            // A row without the string field is compared as its whole JSON text. That text begins
            // with "{" and so always counts as foreign.
            const std::string text = row.value(field, Json()).is_string() ? row[field].get<std::string>() : row.dump();
            // Rows carrying `abonat_id` must also carry this subscriber's id, beside the marker
            // test.
            if (load::foreignTo(text, m_setup.run, m_setup.subscriber) ||
                (row.contains("abonat_id") && row["abonat_id"] != Json(m_setup.account.id))) {
                figures.fail("CROSS-SUBSCRIBER: " + std::string(kindName(kind)) + " of subscriber " +
                             std::to_string(m_setup.subscriber) + " holds " + text);
                // Only the first foreign row of a list is reported, so one bad list counts as one
                // failure.
                return;
            }
            ++seen[text];
        }
        // Other workers of the same subscriber add rows too; only this worker's own records must
        // appear. A count of 0 means a record was lost, and 2 means it was duplicated.
        for (const std::string &own : mine)
            if (seen[own] != 1) {
                figures.fail(std::string(kindName(kind)) + ": own record " + own + " listed " +
                             std::to_string(seen[own]) + " times");
                return;
            }
    }

    // An add counts as acknowledged only when it answers with an integer id. Only then does it
    // enter the ledger that the final checks count.
    std::optional<std::int64_t> created(const Answer &answer, Kind kind)
    {
        if (!answer.ok)
            return std::nullopt;
        if (!answer.data.is_object() || !answer.data.value("id", Json()).is_number_integer()) {
            figures.fail(std::string(kindName(kind)) + ": no id in " + answer.data.dump().substr(0, 200));
            return std::nullopt;
        }
        return answer.data["id"].get<std::int64_t>();
    }

    void addClient()
    {
        const std::string name = nextMarker();
        // The CIF uses the same serial that `nextMarker` just took, so it differs for each client
        // of this worker.
        const Json body{{"denumire", name}, {"cif", "RO" + std::to_string(m_serial)}, {"localitate", "Cluj-Napoca"}};
        if (const auto id =
                created(m_connection.call(figures, AddClient, "POST", api("clienti.php", "add"), &body), AddClient)) {
            m_clientIds.push_back(*id);
            ledger.clients.push_back(name);
        }
    }

    void addContract()
    {
        const std::string title = nextMarker();
        // A contract may point at any client this worker added; the list is not empty here, since
        // `step` adds a client first.
        const std::int64_t client =
            m_clientIds[std::uniform_int_distribution<std::size_t>(0, m_clientIds.size() - 1)(m_random)];
        const Json body{{"client_id", client},
                        {"categorie_id", nullptr},
                        {"numar_contract", std::to_string(m_serial)},
                        {"titlu", title},
                        {"data_inceput", "2025-01-01"}};
        if (const auto id = created(m_connection.call(figures, AddContract, "POST", api("contracte.php", "add"), &body),
                                    AddContract)) {
            // No content has been saved yet, hence null.
            m_contracts.push_back({*id, nullptr});
            ledger.contracts.push_back(title);
        }
    }

    // Saves new content into one of this worker's contracts and reads it back.
    void saveContent()
    {
        // A reference into `m_contracts` stays valid because nothing is added to the vector during
        // this call.
        OwnContract &contract =
            m_contracts[std::uniform_int_distribution<std::size_t>(0, m_contracts.size() - 1)(m_random)];
        Json content = Json::array();
        // 1 to 12 paragraphs, each with a fresh marker, so each save differs from the content
        // stored before.
        const int blocks = std::uniform_int_distribution<int>(1, 12)(m_random);
        for (int i = 0; i < blocks; ++i)
            content.push_back(
                {{"tip", "paragraf"}, {"text", nextMarker() + " Prestatorul se obligă să asigure serviciile."}});
        const Json body{{"contract_id", contract.id}, {"continut", content}};
        if (!m_connection.call(figures, SaveContent, "POST", api("contracte.php", "save_content"), &body).ok)
            return;
        // Updated only once the save is acknowledged. The read-back must then return this exact
        // JSON; a failed read is already counted by `call`.
        contract.content = content;
        const Answer back = m_connection.call(
            figures, GetContent, "GET",
            api("contracte.php", "get_content", "&contract_id=" + std::to_string(contract.id)), nullptr);
        if (back.ok && back.data != contract.content)
            figures.fail("get content: contract " + std::to_string(contract.id) + " does not hold what was saved");
    }

    void upload()
    {
        const std::string title = nextMarker();
        // The "%" + marker + "%" head makes each upload's bytes distinct. The size is then set to
        // between 512 and 49,152 bytes.
        std::string bytes = "%" + title + "%";
        bytes.resize(std::uniform_int_distribution<std::size_t>(512, 48 * 1024)(m_random));
        // Everything after the head is filled with the low 8 bits of the worker's generator.
        for (std::size_t i = title.size() + 2; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(m_random() & 0xFF);
        const Json body{{"tip", "cerere"},
                        {"titlu", title},
                        {"fisier_nume", "document.docx"},
                        {"fisier_base64", base64(bytes)},
                        {"numar_document", nullptr},
                        {"data_document", "2025-04-10"},
                        {"observatii", nullptr},
                        {"status", "draft"}};
        if (const auto id = created(
                m_connection.call(figures, Upload, "POST", api("documente_mele.php", "upload"), &body), Upload)) {
            // The uploaded bytes are kept so that later downloads can be compared with them.
            m_documents.emplace_back(*id, std::move(bytes));
            ledger.documents.push_back(title);
        }
    }

    void download()
    {
        const auto &[id, bytes] =
            m_documents[std::uniform_int_distribution<std::size_t>(0, m_documents.size() - 1)(m_random)];
        // The session token goes URL-encoded in the query, since `Connection::download` sends no
        // token header.
        const Answer answer = m_connection.download(
            figures, api("documente_mele.php", "download",
                         "&id=" + std::to_string(id) + "&token=" + urlEncode(m_connection.token())));
        // Any difference fails, whether another subscriber's file or a truncated one. A failed
        // request is already counted by `download` itself.
        if (answer.ok && answer.body != bytes)
            figures.fail("CROSS-SUBSCRIBER or corrupt download: document " + std::to_string(id) + " gave " +
                         std::to_string(answer.body.size()) + " bytes, not the " + std::to_string(bytes.size()) +
                         " uploaded");
    }

    WorkerSetup m_setup;
    Connection m_connection;
    std::mt19937 m_random;
    // Grows once per marker; the final marker checks rely on (run, subscriber, worker, serial)
    // being distinct.
    long m_serial = 0;
    std::vector<std::int64_t> m_clientIds;
    std::vector<OwnContract> m_contracts;
    std::vector<std::pair<std::int64_t, std::string>> m_documents;
};

// ---------------------------------------------------------------------------------------------
// The check after the run

const std::pair<const char *, const char *> recordLists[] = {
    {"clienti.php", "denumire"}, {"contracte.php", "titlu"}, {"documente_mele.php", "titlu"}};
const char *const recordTables[] = {"clienti", "contracte", "documente_mele"};

// The three kinds of record in the order of recordLists.
std::vector<std::string> Ledger::*const ledgerParts[] = {&Ledger::clients, &Ledger::contracts, &Ledger::documents};

// `part` must be 0..2; it selects a vector through a pointer to member.
const std::vector<std::string> &ledgerPart(const Ledger &ledger, int part)
{
    return ledger.*ledgerParts[part];
}

// Every server process lists each subscriber's records: each acknowledged marker exactly once,
// nothing else.
void checkThroughApi(const Fleet &fleet, const std::vector<Account> &accounts, const std::vector<Ledger> &bySubscriber,
                     const std::string &run, Figures &problems)
{
    // Each server reads each subscriber's lists over a fresh connection and login. With several
    // servers, records made through one server must be visible through all of them.
    for (int server = 0; server < fleet.count(); ++server) {
        for (std::size_t subscriber = 0; subscriber < accounts.size(); ++subscriber) {
            Connection connection(fleet.port(server));
            const Json login{{"email", accounts[subscriber].email}, {"parola", accounts[subscriber].password}};
            const Answer session = connection.call(problems, Login, "POST", api("auth.php", "login"), &login, false);
            // A failed login is already counted by `call`; that subscriber is then skipped on this
            // server.
            if (!session.ok)
                continue;
            connection.setToken(session.data["token"].get<std::string>());
            for (int part = 0; part < 3; ++part) {
                const auto &[script, field] = recordLists[part];
                const Answer list = connection.call(problems, ListClients, "GET", api(script, "list"), nullptr);
                if (!list.ok || !list.data.is_array()) {
                    problems.fail(std::string("final ") + script + " list failed");
                    continue;
                }
                std::map<std::string, int> listed;
                for (const Json &row : list.data) {
                    const std::string text =
                        row.value(field, Json()).is_string() ? row[field].get<std::string>() : row.dump();
                    // Unlike `Worker::checkList`, each foreign row is reported, not just the
                    // first.
                    if (load::foreignTo(text, run, static_cast<int>(subscriber)))
                        problems.fail("CROSS-SUBSCRIBER: final " + std::string(script) + " of subscriber " +
                                      std::to_string(subscriber) + " holds " + text);
                    ++listed[text];
                }
                // Merges the adds of all workers of this subscriber, so the whole list can be
                // accounted for.
                const auto &acknowledged = ledgerPart(bySubscriber[subscriber], part);
                for (const std::string &marker : acknowledged)
                    if (listed[marker] != 1)
                        problems.fail("final " + std::string(script) + " (server " + std::to_string(server) +
                                      "): " + marker + " listed " + std::to_string(listed[marker]) + " times");
                // Also catches rows that carry a valid marker but were never acknowledged. For
                // example, an add stored by the server whose answer was lost gives 41 rows against
                // 40 acknowledged.
                if (list.data.size() != acknowledged.size())
                    problems.fail("final " + std::string(script) + " (server " + std::to_string(server) +
                                  ") of subscriber " + std::to_string(subscriber) + ": " +
                                  std::to_string(list.data.size()) + " rows, " + std::to_string(acknowledged.size()) +
                                  " acknowledged adds");
            }
        }
    }
}

// The rows per subscriber, read from the database itself (after the servers stopped).
std::map<std::int64_t, long> countRows(const Options &options, const std::filesystem::path &folder, const char *table)
{
    std::map<std::int64_t, long> counts;
    // The table name comes only from `recordTables`.
    const std::string sql = std::string("SELECT abonat_id, COUNT(*) FROM ") + table + " GROUP BY abonat_id";
    if (options.database.empty()) {
        sqlite3 *db = nullptr;
        // Read-only, on the file inside the "data" folder that `Fleet` handed to the server as
        // `--data`.
        if (sqlite3_open_v2((folder / "data" / "scrivela.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            // `sqlite3_open_v2` can return a handle even when it fails, so the handle is closed
            // before throwing.
            sqlite3_close(db);
            throw std::runtime_error("cannot open the SQLite database");
        }
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error("SQLite: " + message);
        }
        // Each row maps a subscriber id to its row count; stepping stops at the first step that
        // returns no row.
        while (sqlite3_step(statement) == SQLITE_ROW)
            counts[sqlite3_column_int64(statement, 0)] = static_cast<long>(sqlite3_column_int64(statement, 1));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return counts;
    }
    PGconn *connection = PQconnectdb(options.database.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error("PostgreSQL: " + message);
    }
    PGresult *result = PQexec(connection, sql.c_str());
    // libpq returns values as text, hence the string-to-number conversions.
    if (PQresultStatus(result) == PGRES_TUPLES_OK)
        for (int row = 0; row < PQntuples(result); ++row)
            counts[std::stoll(PQgetvalue(result, row, 0))] = std::stol(PQgetvalue(result, row, 1));
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    // The message is copied before `PQfinish` frees the connection that holds it.
    const std::string message = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!ok)
        throw std::runtime_error("PostgreSQL: " + message);
    return counts;
}

// For each table and subscriber, the rows in the database must equal the acknowledged adds. A
// subscriber with no rows counts as 0.
void checkDatabase(const Options &options, const std::filesystem::path &folder, const std::vector<Account> &accounts,
                   const std::vector<Ledger> &bySubscriber, Figures &problems)
{
    for (int part = 0; part < 3; ++part) {
        const auto counts = countRows(options, folder, recordTables[part]);
        for (std::size_t subscriber = 0; subscriber < accounts.size(); ++subscriber) {
            const auto found = counts.find(accounts[subscriber].id);
            const long rows = found == counts.end() ? 0 : found->second;
            const long acknowledged = static_cast<long>(ledgerPart(bySubscriber[subscriber], part).size());
            if (rows != acknowledged)
                problems.fail(std::string("database: ") + recordTables[part] + " holds " + std::to_string(rows) +
                              " rows of subscriber " + std::to_string(subscriber) + ", " +
                              std::to_string(acknowledged) + " adds were acknowledged");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Printing

struct KindFigures {
    std::size_t count = 0;
    double p50 = 0, p95 = 0, p99 = 0, max = 0;
};

// Takes the samples by value because `percentile` sorts them; the caller's vectors stay untouched.
KindFigures summarise(std::vector<double> samples)
{
    KindFigures figures;
    figures.count = samples.size();
    figures.p50 = load::percentile(samples, 0.50);
    figures.p95 = load::percentile(samples, 0.95);
    figures.p99 = load::percentile(samples, 0.99);
    // The earlier `percentile` calls left the samples sorted, so the last one is the largest.
    figures.max = samples.empty() ? 0 : samples.back();
    return figures;
}

// The request rate is the count divided by `seconds`. p95 is left out of the printed row and goes
// only to the JSON.
void printRow(const std::string &name, const KindFigures &figures, double seconds)
{
    std::printf("  %-16s %9zu %10.1f %9.2f %9.2f %9.2f\n", name.c_str(), figures.count,
                static_cast<double>(figures.count) / seconds, figures.p50, figures.p99, figures.max);
}

nlohmann::ordered_json kindJson(const KindFigures &figures, double seconds)
{
    return {{"count", figures.count}, {"rps", static_cast<double>(figures.count) / seconds},
            {"p50_ms", figures.p50},  {"p95_ms", figures.p95},
            {"p99_ms", figures.p99},  {"max_ms", figures.max}};
}

void writeSummary(const Options &options, const nlohmann::ordered_json &summary)
{
    if (options.summaryFile.empty())
        return;
    std::ofstream out(options.summaryFile);
    out << summary.dump(2) << "\n";
}

// "LB" plus up to six hex digits from 24 random bits, e.g. 0x00a1b2 gives "LBa1b2". The id keeps
// markers, e-mails and passwords of runs on one database apart.
std::string runId()
{
    std::random_device device;
    std::ostringstream id;
    id << "LB" << std::hex << (device() & 0xFFFFFF);
    return id.str();
}

// ---------------------------------------------------------------------------------------------
// The load run

int loadRun(const Options &options)
{
    // Holds the server logs and, for SQLite, the data folder; it lives until the function returns.
    TempFolder folder;
    Fleet fleet(options, folder.path());
    const std::string run = runId();

    // Accounts first: a SQLite data folder admits no second process while a server runs on it.
    std::printf("scrivela-load: %s, %d workers, %d subscribers, %.0f s%s\n", options.label.c_str(), options.workers,
                options.subscribers, options.seconds, options.loginOnce ? ", each worker logs in once" : "");
    std::vector<std::pair<std::string, std::string>> firstPasswords;
    for (int i = 0; i < options.subscribers; ++i) {
        const std::string email = run + "-abonat" + std::to_string(i) + "@exemplu.ro";
        firstPasswords.emplace_back(email, fleet.createAccount(email, "Firma " + run + " " + std::to_string(i)));
    }
    fleet.start(options.servers);
    std::vector<Account> accounts;
    // Activations are spread over the servers, subscriber i through server i mod N.
    for (int i = 0; i < options.subscribers; ++i)
        accounts.push_back(activate(fleet.port(i % fleet.count()), firstPasswords[static_cast<std::size_t>(i)].first,
                                    firstPasswords[static_cast<std::size_t>(i)].second,
                                    "Parola-" + run + "-" + std::to_string(i)));

    // Worker i serves subscriber i mod S through server (i div S) mod N: each subscriber is
    // worked on through every server once there are enough workers.
    std::vector<std::unique_ptr<Worker>> workers;
    // For example, with 4 subscribers, 2 servers and 16 workers, worker 5 serves subscriber 1
    // through server (5 / 4) mod 2 = 1.
    for (int i = 0; i < options.workers; ++i) {
        const int subscriber = i % options.subscribers;
        // Seeds differ per worker, so workers of one subscriber do not repeat each other's
        // choices.
        workers.push_back(
            std::make_unique<Worker>(WorkerSetup{.index = i,
                                                 .subscriber = subscriber,
                                                 .port = fleet.port((i / options.subscribers) % fleet.count()),
                                                 .account = accounts[static_cast<std::size_t>(subscriber)],
                                                 .run = run,
                                                 .maxAdds = options.maxAdds,
                                                 .seed = options.seed * 7919u + static_cast<unsigned>(i),
                                                 .loginOnce = options.loginOnce}));
    }
    // The threads hold references to `stop` and to the `workers` elements, so neither may change
    // until every thread is joined.
    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (auto &worker : workers)
        threads.emplace_back([&worker, &stop] { worker->run(stop); });
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    // Workers notice the flag only between steps, so each still finishes the request it is on.
    stop = true;
    for (auto &thread : threads)
        thread.join();
    // Includes the wait for those last requests; this time is the divisor of every rate printed.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    Figures all;
    std::vector<Ledger> bySubscriber(static_cast<std::size_t>(options.subscribers));
    for (std::size_t i = 0; i < workers.size(); ++i) {
        // Worker i's records belong to subscriber i mod S, the same mapping used when the workers
        // were made.
        Ledger &ledger = bySubscriber[i % static_cast<std::size_t>(options.subscribers)];
        for (int part = 0; part < 3; ++part) {
            auto &target = ledger.*ledgerParts[part];
            const auto &source = ledgerPart(workers[i]->ledger, part);
            target.insert(target.end(), source.begin(), source.end());
        }
        all.merge(std::move(workers[i]->figures));
    }
    // Their keep-alive connections close here: a server stops only once its clients are gone.
    workers.clear();

    // Failures of the final checks are kept apart from the run's, and both are printed.
    Figures problems;
    checkThroughApi(fleet, accounts, bySubscriber, run, problems);
    // The servers stop before the database is counted; a SQLite data folder allows no second
    // process while a server runs.
    fleet.stop();
    // A database that cannot be read counts as a failed check (status 1), not as a set-up error.
    try {
        checkDatabase(options, folder.path(), accounts, bySubscriber, problems);
    } catch (const std::exception &error) {
        problems.fail(std::string("database check: ") + error.what());
    }

    // `every` holds all samples; `work` leaves out the logins, which with `--login-once` are
    // reported on their own.
    std::vector<double> every, work;
    for (int kind = 0; kind < KindCount; ++kind) {
        const auto &samples = all.latencyMs[kind];
        every.insert(every.end(), samples.begin(), samples.end());
        if (kind != Login)
            work.insert(work.end(), samples.begin(), samples.end());
    }
    const KindFigures overall = summarise(every);
    const KindFigures working = summarise(work);
    std::printf("  %-16s %9s %10s %9s %9s %9s\n", "request", "count", "req/s", "p50 ms", "p99 ms", "max ms");
    nlohmann::ordered_json kinds = nlohmann::ordered_json::object();
    for (int kind = 0; kind < KindCount; ++kind) {
        const KindFigures figures = summarise(all.latencyMs[kind]);
        printRow(kindName(kind), figures, elapsed);
        kinds[kindName(kind)] = kindJson(figures, elapsed);
    }
    printRow("all", overall, elapsed);
    printRow("all but logins", working, elapsed);
    // Sums each subscriber's acknowledged adds per kind for the closing line.
    long added[3] = {0, 0, 0};
    for (const Ledger &ledger : bySubscriber)
        for (int part = 0; part < 3; ++part)
            added[part] += static_cast<long>(ledgerPart(ledger, part).size());
    std::printf("  acknowledged adds: %ld clients, %ld contracts, %ld documents; each found once by its owner through "
                "every server and in the database\n",
                added[0], added[1], added[2]);
    std::printf("  errors during the run: %ld; after it: %ld\n", all.errors, problems.errors);
    for (const auto &sample : all.errorSamples)
        std::printf("    %s\n", sample.c_str());
    for (const auto &sample : problems.errorSamples)
        std::printf("    %s\n", sample.c_str());

    writeSummary(options, {{"label", options.label},
                           {"servers", options.servers},
                           {"workers", options.workers},
                           {"subscribers", options.subscribers},
                           {"seconds", options.seconds},
                           {"elapsed", elapsed},
                           {"requests", overall.count},
                           {"errors", all.errors + problems.errors},
                           {"login_once", options.loginOnce},
                           {"all", kindJson(overall, elapsed)},
                           {"work", kindJson(working, elapsed)},
                           {"kinds", kinds}});
    // Errors from the run and from the final checks both decide the exit status.
    const bool clean = all.errors == 0 && problems.errors == 0;
    std::printf("scrivela-load: %s\n", clean ? "every check held" : "FAILED");
    return clean ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// The contract list of one subscriber with N contracts, read again and again over keep-alive

int listRun(const Options &options)
{
#ifdef __GLIBC__
    // Each answer is parsed into tens of thousands of small blocks, freed before the next read.
    // glibc keeps such blocks in its fast bins and merges them at the next large allocation,
    // which is the next read's receive buffer: this client's housekeeping would be timed as the
    // server's latency. Without fast bins they are merged as they are freed, outside the timing.
    ::mallopt(M_MXFAST, 0);
#endif
    // One server and one subscriber, set up as in the load run but with a single account.
    TempFolder folder;
    Fleet fleet(options, folder.path());
    const std::string run = runId();
    const std::string email = run + "-registru@exemplu.ro";
    const std::string first = fleet.createAccount(email, "Firma " + run);
    fleet.start(1);
    const Account account = activate(fleet.port(0), email, first, "Parola-" + run);

    Figures figures;
    Connection connection(fleet.port(0));
    const Json login{{"email", account.email}, {"parola", account.password}};
    const Answer session = connection.call(figures, Login, "POST", api("auth.php", "login"), &login, false);
    if (!session.ok)
        throw std::runtime_error("login failed: " + figures.errorSamples.front());
    connection.setToken(session.data["token"].get<std::string>());
    // One client with serial 0 holds every contract; the contracts use serials 1..N.
    const Json clientBody{{"denumire", load::marker(run, 0, 0, 0)}, {"localitate", "Cluj-Napoca"}};
    const Answer client = connection.call(figures, AddClient, "POST", api("clienti.php", "add"), &clientBody);
    if (!client.ok)
        throw std::runtime_error("adding the client failed");
    // Add failures are counted during the loop and end the mode with an exception after it, before
    // any timing.
    for (int i = 0; i < options.listContracts; ++i) {
        const Json body{{"client_id", client.data["id"]},
                        {"numar_contract", std::to_string(i + 1)},
                        {"titlu", load::marker(run, 0, 0, i + 1) + " Contract de prestări servicii"},
                        {"data_inceput", "2025-01-01"},
                        {"valoare_totala", 1200 + i},
                        {"observatii", "Întreținere lunară a echipamentelor."}};
        connection.call(figures, AddContract, "POST", api("contracte.php", "add"), &body);
    }
    if (figures.errors != 0)
        throw std::runtime_error("adding the contracts failed: " + figures.errorSamples.front());

    // Warm-up, then the timed reads; every answer must list all the contracts.
    for (int i = 0; i < 20 + options.listRequests; ++i) {
        // Each read must list exactly N contracts; a failed read is already counted by `call`.
        const Answer list = connection.call(figures, ListContracts, "GET", api("contracte.php", "list"), nullptr);
        if (list.ok && (!list.data.is_array() || static_cast<int>(list.data.size()) != options.listContracts))
            figures.fail("the list did not hold " + std::to_string(options.listContracts) + " contracts");
        // After the 20th read, the warm-up samples are dropped. For example, `--requests 500`
        // makes 520 reads, of which 500 are timed.
        if (i == 19)
            figures.latencyMs[ListContracts].clear();
    }
    // One more read measures the size of the data JSON; its latency sample is removed next, so the
    // count stays at the timed reads.
    const std::size_t bytes =
        connection.call(figures, ListContracts, "GET", api("contracte.php", "list"), nullptr).data.dump().size();
    figures.latencyMs[ListContracts].pop_back();
    const KindFigures list = summarise(figures.latencyMs[ListContracts]);
    std::printf(
        "contract list of %d contracts (%zu bytes of JSON data), %zu reads over keep-alive: p50 %.2f ms, p95 %.2f ms, "
        "p99 %.2f ms, max %.2f ms; errors %ld\n",
        options.listContracts, bytes, list.count, list.p50, list.p95, list.p99, list.max, figures.errors);
    for (const auto &sample : figures.errorSamples)
        std::printf("    %s\n", sample.c_str());
    // With `seconds` set to 1, the `rps` field simply equals the count.
    writeSummary(options,
                 {{"contracts", options.listContracts}, {"errors", figures.errors}, {"list", kindJson(list, 1)}});
    return figures.errors == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Bad arguments exit with status 2 inside `parseOptions`, before anything starts.
    const Options options = parseOptions(argc, argv);
    ::setenv("SCRIVELA_SERVER_BIN", options.serverBin.c_str(), 1);
    // Exceptions, i.e. set-up failures such as a failed account creation or activation, end with
    // status 2. Failed checks return 1 from the runs themselves.
    try {
        return options.listContracts > 0 ? listRun(options) : loadRun(options);
    } catch (const std::exception &error) {
        std::cerr << "scrivela-load: " << error.what() << "\n";
        return 2;
    }
}
