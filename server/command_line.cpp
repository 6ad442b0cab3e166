/*
 * Turns the program's arguments into one Command value. The first word picks the command, and
 * Options collects the "--name value" pairs and switches that command accepts, refusing every
 * other name. Helper parsers then check and convert groups of options: storage, listening address
 * and TLS, mail delivery and time zone, counts and byte sizes. Each throws std::invalid_argument
 * with a message for the operator. usageText holds the help for these commands.
 */
#include "command_line.h"

#include "common/client_address.h"

#include "common/text.h"
#include "storage/postgres.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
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
        // Index 0 is the command word and is skipped. A repeated option keeps its last value.
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            const std::string &name = arguments[i];
            if (std::find(switches.begin(), switches.end(), name) != switches.end()) {
                // A switch is stored with an empty value, so only has() can tell that it was
                // given.
                m_values[name] = "";
            } else if (std::find(withValue.begin(), withValue.end(), name) != withValue.end()) {
                if (i + 1 >= arguments.size())
                    throw std::invalid_argument("Opțiunea " + name + " are nevoie de o valoare.");
                // A value is taken from the next argument whatever it looks like, so "--email
                // --data" sets --email to "--data". The ++i keeps that value from being read as a
                // name on the next pass.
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
        // An option given with an empty value is refused as if it were absent.
        if (!value || value->empty())
            throw std::invalid_argument("Lipsește opțiunea " + name + ".");
        return *value;
    }

    [[nodiscard]] bool has(const std::string &name) const { return m_values.contains(name); }

private:
    std::map<std::string, std::string> m_values;
};

SharedDatabase parseDatabase(const Options &options)
{
    // The same URL check applies to every command that takes --database, move-outbox included.
    const std::string url = options.required("--database");
    // The address may carry a password: it is never repeated in a message.
    if (!isPostgresUrl(url))
        throw std::invalid_argument("--database așteaptă o adresă postgresql://UTILIZATOR@GAZDĂ/BAZĂ.");
    return SharedDatabase{url};
}

// A whole number from 1 to `largest`, or `fallback` when the option is not given.
std::size_t positiveNumber(const Options &options, const std::string &name, std::size_t fallback, std::size_t largest)
{
    const auto text = options.get(name);
    if (!text)
        return fallback;
    // At most nine digits, so std::stoul cannot overflow; signs, spaces and zero are refused. With
    // largest 3600, "0120" gives 120, while "0" or "3601" are refused.
    if (text->empty() || text->size() > 9 || text->find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(*text) == 0 || std::stoul(*text) > largest)
        throw std::invalid_argument(name + " așteaptă un număr întreg între 1 și " + std::to_string(largest) + ".");
    return std::stoul(*text);
}

// A size in bytes: a whole number, optionally followed by K, M or G (powers of 1024), at least one
// byte; `fallback` when the option is not given.
std::int64_t byteSize(const Options &options, const std::string &name, std::int64_t fallback)
{
    const auto text = options.get(name);
    if (!text)
        return fallback;
    // The unit letter is taken off a copy, so the option's own text is left unchanged.
    std::string digits = *text;
    int shift = 0;
    if (!digits.empty()) {
        const std::string units = "KMG";
        const std::size_t unit = units.find(static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back()))));
        if (unit != std::string::npos) {
            // K, M and G sit at index 0, 1 and 2, giving a shift of 10, 20 or 30. For example,
            // "512M" gives 512 << 20 = 536870912 bytes, and "2g" is accepted too.
            shift = 10 * static_cast<int>(unit + 1);
            digits.pop_back();
        }
    }
    // Eighteen digits always fit in 64 bits; the unit must not push the size past them.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoll(digits) == 0 || std::stoll(digits) > (std::numeric_limits<std::int64_t>::max() >> shift))
        throw std::invalid_argument(name + " așteaptă o dimensiune pozitivă în octeți, urmată eventual de K, M sau G "
                                           "(de exemplu 512M sau 2G).");
    // The bound checked above is INT64_MAX shifted right by the same amount, so this shift cannot
    // overflow.
    return std::stoll(digits) << shift;
}

ListenOptions parseListen(const Options &options)
{
    ListenOptions listen;
    if (const auto address = options.get("--listen")) {
        // The port is taken after the last ':', so "[::1]:8787" gives host "::1" once the brackets
        // are stripped below. An empty host or an empty port is refused.
        const std::size_t colon = address->rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == address->size())
            throw std::invalid_argument("--listen așteaptă HOST:PORT, de exemplu 127.0.0.1:8787.");
        std::string host = address->substr(0, colon);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        const std::string port = address->substr(colon + 1);
        // At most five digits and no more than 65535. "0" passes and means any free port.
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
    // Defaults are 120 seconds (at most 3600) and 32 connections per address (at most 100000).
    listen.requestTimeout = std::chrono::seconds(positiveNumber(options, "--request-timeout", 120, 3600));
    listen.maxConnectionsPerAddress = positiveNumber(options, "--max-connections-per-address", 32, 100000);
    if (const auto proxy = options.get("--trusted-proxy")) {
        listen.trustedProxy = AddressRange::parse(*proxy);
        // AddressRange::parse gives an empty optional on bad input, which is refused here rather
        // than ignored.
        if (!listen.trustedProxy)
            throw std::invalid_argument("--trusted-proxy așteaptă o adresă sau un bloc CIDR, de exemplu 10.0.0.0/8.");
    }
    // Every request carries a bearer token: in clear it may only travel inside this machine.
    if (!certificate && !isLoopbackHost(listen.host))
        throw std::invalid_argument(
            "Adresa " + listen.host +
            " este accesibilă din rețea: acolo serverul pornește doar cu TLS "
            "(--tls-cert FIȘIER --tls-key FIȘIER), ca tokenurile de acces să nu circule necriptate.");
    return listen;
}

// --data DIR (SQLite) or --database URL (PostgreSQL), exactly one of them.
StorageLocation parseStorage(const Options &options)
{
    const auto folder = options.get("--data");
    const auto database = options.get("--database");
    // --data and --database exclude each other. An empty --database is refused by required()
    // inside parseDatabase.
    if (folder && database)
        throw std::invalid_argument("Se dă fie --data, fie --database, nu amândouă.");
    if (database)
        return parseDatabase(options);
    if (!folder || folder->empty())
        throw std::invalid_argument("Lipsește opțiunea --data (sau --database).");
    return DataFolder{*folder};
}

// The options of WorkOptions, in every command that takes them.
const std::vector<std::string> workOptionNames{"--smtp", "--sendmail", "--mail-from", "--smtp-credentials",
                                               "--time-zone"};

std::vector<std::string> withWorkOptions(std::vector<std::string> names)
{
    // Appended to each command's own list, so every command that calls parseWork accepts the same
    // mail and time-zone options.
    names.insert(names.end(), workOptionNames.begin(), workOptionNames.end());
    return names;
}

WorkOptions parseWork(const Options &options)
{
    WorkOptions work;
    // The time zone is read whether or not mail delivery is set up.
    work.timeZone = options.get("--time-zone");
    const auto smtp = options.get("--smtp");
    const auto sendmail = options.get("--sendmail");
    const auto from = options.get("--mail-from");
    if (smtp && sendmail)
        throw std::invalid_argument("Se dă fie --smtp, fie --sendmail, nu amândouă.");
    // Without a transport, mail is left unset, and --mail-from or --smtp-credentials given alone
    // are refused rather than ignored.
    if (!smtp && !sendmail) {
        if (from || options.has("--smtp-credentials"))
            throw std::invalid_argument("--mail-from și --smtp-credentials merg doar cu --smtp sau --sendmail.");
        return work;
    }
    // Both transports need a sender that passes isPlausibleEmail.
    if (!from || !isPlausibleEmail(*from))
        throw std::invalid_argument("Livrarea e-mailului are nevoie de --mail-from ADRESĂ (expeditorul mesajelor).");
    if (sendmail && options.has("--smtp-credentials"))
        throw std::invalid_argument("--smtp-credentials merge doar cu --smtp.");
    // transport is assigned again in the branch below, with the value given to --smtp or
    // --sendmail.
    MailOptions mail{.transport = SendmailChoice{}, .from = *from};
    if (smtp) {
        std::optional<std::filesystem::path> credentials;
        // The credentials file is optional; the usage text gives SCRIVELA_SMTP_USER and
        // SCRIVELA_SMTP_PASSWORD as the other source.
        if (const auto file = options.get("--smtp-credentials"))
            credentials = *file;
        mail.transport = SmtpChoice{*smtp, credentials};
    } else {
        mail.transport = SendmailChoice{*sendmail};
    }
    work.mail = std::move(mail);
    return work;
}

} // namespace

Command parseCommandLine(const std::vector<std::string> &arguments)
{
    // Each command accepts only the options it names. backup and restore work on a data folder
    // only, and move-outbox on a shared database only.
    if (arguments.empty())
        throw std::invalid_argument("Lipsește comanda.");
    const std::string &command = arguments.front();
    if (command == "serve") {
        const Options options(
            arguments,
            withWorkOptions({"--data", "--database", "--listen", "--tls-cert", "--tls-key", "--request-timeout",
                             "--max-connections-per-address", "--trusted-proxy", "--quota-per-subscriber"}),
            {});
        // Only serve reads --quota-per-subscriber, which defaults to StorageQuota::defaultLimit.
        return ServeCommand{parseStorage(options), parseListen(options), parseWork(options),
                            byteSize(options, "--quota-per-subscriber", StorageQuota::defaultLimit)};
    }
    if (command == "create-account") {
        const Options options(arguments, {"--data", "--database", "--email", "--denumire"}, {"--superadmin"});
        // --denumire may be left out and then becomes empty; --superadmin is a switch.
        return CreateAccountCommand{parseStorage(options), options.required("--email"),
                                    options.get("--denumire").value_or(""), options.has("--superadmin")};
    }
    if (command == "seed-demo") {
        const Options options(arguments, {"--data", "--database"}, {});
        return SeedDemoCommand{parseStorage(options)};
    }
    if (command == "move-outbox") {
        const Options options(arguments, {"--database", "--to"}, {});
        return MoveOutboxCommand{parseDatabase(options), options.required("--to")};
    }
    if (command == "daily") {
        const Options options(arguments, withWorkOptions({"--data", "--database", "--date"}), {});
        // --date is passed on as given, without being checked here.
        return DailyCommand{parseStorage(options), parseWork(options), options.get("--date")};
    }
    if (command == "backup") {
        const Options options(arguments, {"--data", "--to"}, {});
        return BackupCommand{DataFolder{options.required("--data")}, options.required("--to")};
    }
    if (command == "restore") {
        const Options options(arguments, {"--from", "--data"}, {});
        return RestoreCommand{options.required("--from"), DataFolder{options.required("--data")}};
    }
    throw std::invalid_argument("Comandă necunoscută: " + command);
}

std::string usageText()
{
    // The help text lists the commands parseCommandLine accepts, their options and defaults, the
    // mail settings, the local-only rule without TLS and SCRIVELA_SECRET_FILE.
    return "Utilizare:\n"
           "  scrivela-server serve DATE [--listen HOST:PORT] [--tls-cert FILE --tls-key FILE]\n"
           "        [--request-timeout SECUNDE (120)] [--max-connections-per-address N (32)] [--trusted-proxy CIDR]\n"
           "        [--quota-per-subscriber OCTEȚI (1G)] [EMAIL] [--time-zone ZONĂ]\n"
           "  scrivela-server create-account DATE --email EMAIL [--denumire NAME] [--superadmin]\n"
           "  scrivela-server seed-demo DATE\n"
           "  scrivela-server move-outbox --database postgresql://USER@HOST/DB --to DIR\n"
           "  scrivela-server daily DATE [--date YYYY-MM-DD] [EMAIL] [--time-zone ZONĂ]\n"
           "  scrivela-server backup --data DIR --to FIȘIER (și cu serverul pornit pe DIR)\n"
           "  scrivela-server restore --from FIȘIER --data DIR_NOU (gol sau inexistent)\n"
           "  scrivela-server --help | --version\n"
           "serve și daily primesc și EMAIL: --smtp smtp[s]://GAZDĂ[:PORT] [--smtp-credentials FIȘIER] sau\n"
           "--sendmail PROGRAM, cu --mail-from ADRESĂ; fără ele mesajele rămân în outbox. Utilizatorul și parola\n"
           "SMTP vin din FIȘIER (două rânduri, chmod 600) sau din SCRIVELA_SMTP_USER și SCRIVELA_SMTP_PASSWORD.\n"
           "serve face singur, la pornire și după fiecare miezul nopții (--time-zone ZONĂ, altfel fusul\n"
           "sistemului), ce face daily: copiile lunare ale contractelor și remindere de expirare.\n"
           "DATE este --data DIR (SQLite, un singur proces) sau --database postgresql://USER@HOST/DB (PostgreSQL,\n"
           "oricâte procese); parola vine din adresă, dintr-un fișier de serviciu libpq sau din variabilele PG*.\n"
           "Fără TLS, serve ascultă doar pe adrese locale (127.x.x.x, ::1, localhost). În spatele unui proxy,\n"
           "--trusted-proxy CIDR ia adresa clientului din X-Forwarded-For, doar pentru conexiunile din acel bloc.\n"
           "--quota-per-subscriber (de exemplu 512M sau 2G) limitează fișierele păstrate de fiecare abonat:\n"
           "documentele și template-urile proprii, semnătura și ștampila.\n"
           "Cu --database, SCRIVELA_SECRET_FILE numește fișierul cheii serverului, același pentru toate procesele.\n";
}
