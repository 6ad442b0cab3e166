#include "storage/postgres_address.h"

#include "common/client_address.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

// Limits of ours, for what neither the address nor libpq's environment settles. A lost
// database is noticed within about half a minute even mid-statement (keep-alives, and the TCP
// user timeout for data sent but never acknowledged); the server-side timeouts free the shared
// write lock and the connection when a statement, a lock wait or an open transaction stalls.
const std::vector<std::pair<std::string, std::string>> defaultLimits{
    {"connect_timeout", "5"},     {"keepalives", "1"},       {"keepalives_idle", "10"},
    {"keepalives_interval", "5"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "20000"},
};
constexpr std::string_view serverLimits =
    "-c statement_timeout=30s -c lock_timeout=15s -c idle_in_transaction_session_timeout=60s";

// libpq's environment variable for a keyword, where it has one that matters here.
const std::map<std::string, std::string> environmentFor{
    {"host", "PGHOST"},       {"hostaddr", "PGHOSTADDR"}, {"connect_timeout", "PGCONNECT_TIMEOUT"},
    {"sslmode", "PGSSLMODE"}, {"options", "PGOPTIONS"},   {"tcp_user_timeout", "PGTCPUSERTIMEOUT"},
};

bool isLocalHost(std::string_view host)
{
    // libpq's default and Unix-domain sockets (a folder or an abstract name), and the loopback
    // addresses.
    return host.empty() || host.starts_with('/') || host.starts_with('@') || isLoopbackHost(std::string(host));
}

// Whether every host of a comma-separated list is on this machine.
bool allLocal(std::string_view hosts)
{
    while (true) {
        const std::size_t comma = std::min(hosts.find(','), hosts.size());
        if (!isLocalHost(hosts.substr(0, comma)))
            return false;
        if (comma == hosts.size())
            return true;
        hosts.remove_prefix(comma + 1);
    }
}

struct OptionsDeleter {
    void operator()(PQconninfoOption *options) const { PQconninfoFree(options); }
};

} // namespace

std::optional<std::string> processEnvironment(const std::string &name)
{
    const char *value = std::getenv(name.c_str()); // NOLINT(concurrency-mt-unsafe): read before threads change it
    return value ? std::optional<std::string>(value) : std::nullopt;
}

ConnectionSettings postgresConnectionSettings(const std::string &url, const EnvironmentLookup &environment)
{
    char *error = nullptr;
    const std::unique_ptr<PQconninfoOption, OptionsDeleter> parsed(PQconninfoParse(url.c_str(), &error));
    if (!parsed) {
        PQfreemem(error);
        throw std::runtime_error("Adresa bazei de date PostgreSQL nu este validă.");
    }
    ConnectionSettings settings;
    std::map<std::string, std::string> chosen;
    for (const PQconninfoOption *option = parsed.get(); option->keyword; ++option) {
        if (option->val && *option->val)
            chosen[option->keyword] = option->val;
    }
    // What libpq would otherwise take from its environment counts as chosen too.
    const auto chosenValue = [&](const std::string &keyword) -> std::optional<std::string> {
        if (const auto found = chosen.find(keyword); found != chosen.end())
            return found->second;
        if (const auto variable = environmentFor.find(keyword); variable != environmentFor.end())
            return environment(variable->second);
        return std::nullopt;
    };

    for (const auto &[keyword, value] : chosen) {
        if (keyword != "options" && keyword != "client_encoding")
            settings.emplace_back(keyword, value);
    }
    for (const auto &[keyword, value] : defaultLimits) {
        if (!chosenValue(keyword))
            settings.emplace_back(keyword, value);
    }
    const std::optional<std::string> ownOptions = chosenValue("options");
    settings.emplace_back("options", std::string(serverLimits) + (ownOptions ? " " + *ownOptions : ""));
    settings.emplace_back("client_encoding", "UTF8");
    if (!chosenValue("sslmode") &&
        !allLocal(chosenValue("hostaddr").value_or(chosenValue("host").value_or(std::string()))))
        settings.emplace_back("sslmode", "require");
    return settings;
}
