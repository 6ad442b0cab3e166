#include "command_line.h"

#include "text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

// The options after the command word: "--name value" pairs and bare switches.
class Options {
public:
    Options(const std::vector<std::string> &arguments, const std::vector<std::string> &withValue,
            const std::vector<std::string> &switches)
    {
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            const std::string &name = arguments[i];
            if (std::find(switches.begin(), switches.end(), name) != switches.end()) {
                m_values[name] = "";
            } else if (std::find(withValue.begin(), withValue.end(), name) != withValue.end()) {
                if (i + 1 >= arguments.size())
                    throw std::invalid_argument("Opțiunea " + name + " are nevoie de o valoare.");
                m_values[name] = arguments[++i];
            } else {
                throw std::invalid_argument("Opțiune necunoscută: " + name);
            }
        }
    }

    [[nodiscard]] std::optional<std::string> get(const std::string &name) const
    {
        const auto found = m_values.find(name);
        return found == m_values.end() ? std::nullopt : std::optional(found->second);
    }

    [[nodiscard]] std::string required(const std::string &name) const
    {
        const auto value = get(name);
        if (!value || value->empty())
            throw std::invalid_argument("Lipsește opțiunea " + name + ".");
        return *value;
    }

    [[nodiscard]] bool has(const std::string &name) const { return m_values.contains(name); }

private:
    std::map<std::string, std::string> m_values;
};

ListenOptions parseListen(const Options &options)
{
    ListenOptions listen;
    if (const auto address = options.get("--listen")) {
        const std::size_t colon = address->rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == address->size())
            throw std::invalid_argument("--listen așteaptă HOST:PORT, de exemplu 127.0.0.1:8787.");
        std::string host = address->substr(0, colon);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        const std::string port = address->substr(colon + 1);
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
            throw std::invalid_argument("Port invalid în --listen: " + port);
        listen.host = host;
        listen.port = std::stoi(port);
    }
    const auto certificate = options.get("--tls-cert");
    const auto key = options.get("--tls-key");
    if (certificate.has_value() != key.has_value())
        throw std::invalid_argument("--tls-cert și --tls-key se dau împreună.");
    if (certificate) {
        listen.tlsCertificate = *certificate;
        listen.tlsKey = *key;
    }
    // Every request carries a bearer token: in clear it may only travel inside this machine.
    if (!certificate && !isLoopbackHost(listen.host))
        throw std::invalid_argument("Adresa " + listen.host + " este accesibilă din rețea: acolo serverul pornește doar cu TLS "
                                    "(--tls-cert FIȘIER --tls-key FIȘIER), ca tokenurile de acces să nu circule necriptate.");
    return listen;
}

} // namespace

bool isLoopbackHost(const std::string &host)
{
    if (asciiLower(host) == "localhost")
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

Command parseCommandLine(const std::vector<std::string> &arguments)
{
    if (arguments.empty())
        throw std::invalid_argument("Lipsește comanda.");
    const std::string &command = arguments.front();
    if (command == "serve") {
        const Options options(arguments, {"--data", "--listen", "--tls-cert", "--tls-key"}, {});
        return ServeCommand{options.required("--data"), parseListen(options)};
    }
    if (command == "create-account") {
        const Options options(arguments, {"--data", "--email", "--denumire"}, {"--superadmin"});
        return CreateAccountCommand{options.required("--data"), options.required("--email"),
                                    options.get("--denumire").value_or(""), options.has("--superadmin")};
    }
    if (command == "seed-demo") {
        const Options options(arguments, {"--data"}, {});
        return SeedDemoCommand{options.required("--data")};
    }
    throw std::invalid_argument("Comandă necunoscută: " + command);
}

std::string usageText()
{
    return "Utilizare:\n"
           "  scrivela-server serve --data DIR [--listen HOST:PORT] [--tls-cert FILE --tls-key FILE]\n"
           "  scrivela-server create-account --data DIR --email EMAIL [--denumire NAME] [--superadmin]\n"
           "  scrivela-server seed-demo --data DIR\n"
           "Fără TLS, serve ascultă doar pe adrese locale (127.x.x.x, ::1, localhost).\n";
}
