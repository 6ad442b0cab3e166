/*
 * Provides the two ways of sending a formatted message: SMTP through libcurl, or a local sendmail
 * program started with posix_spawn. makeTransport chooses between them from the settings variant.
 * Both throw DeliveryError on a failed delivery, with a reason the caller can record. The SMTP URL
 * is checked when its transport is built, and readSmtpLogin takes credentials either from a file
 * only its owner may read or from two environment variables.
 */
#include "mail/mail_transport.h"

#include "common/client_address.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

extern char **environ;

namespace {

// libcurl's global set-up is not thread-safe: done once, before any transfer.
void initialiseCurl()
{
    static std::once_flag once;
    // call_once keeps the global set-up to a single run even when transports are built on several
    // threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string withoutLogin;
};

UrlParts readSmtpUrl(const std::string &url)
{
    initialiseCurl();
    // The deleter frees the parsed URL on every return and throw.
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw std::invalid_argument("--smtp așteaptă o adresă smtp://GAZDĂ[:PORT] sau smtps://GAZDĂ[:PORT].");
    // part gives nullopt when the component is absent; the libcurl-allocated string is copied,
    // then freed.
    const auto part = [&parsed](CURLUPart which) -> std::optional<std::string> {
        char *value = nullptr;
        if (curl_url_get(parsed.get(), which, &value, 0) != CURLUE_OK || !value)
            return std::nullopt;
        std::string text(value);
        curl_free(value);
        return text;
    };
    UrlParts parts{part(CURLUPART_SCHEME).value_or(""), part(CURLUPART_HOST).value_or(""), {}};
    // Only smtp and smtps pass, and anything else is refused when the transport is built.
    if (parts.scheme != "smtp" && parts.scheme != "smtps")
        throw std::invalid_argument("--smtp așteaptă o adresă smtp:// sau smtps://.");
    // Said without repeating the address: what follows "//" may be a password.
    if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD))
        throw std::invalid_argument("Adresa din --smtp nu poate conține utilizator sau parolă: dați-le prin "
                                    "--smtp-credentials FIȘIER sau SCRIVELA_SMTP_USER și SCRIVELA_SMTP_PASSWORD.");
    // User and password were refused above, so the URL as given carries neither.
    parts.withoutLogin = url;
    // A bracketed IPv6 host such as "[::1]" loses its brackets so the loopback check sees "::1".
    if (parts.host.size() > 2 && parts.host.front() == '[')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    return parts;
}

class SmtpTransport : public MailTransport {
public:
    // m_settings is declared before m_url, so it is initialised first, which readSmtpUrl needs
    // here.
    explicit SmtpTransport(SmtpSettings settings) : m_settings(std::move(settings)), m_url(readSmtpUrl(m_settings.url))
    {}

    void deliver(const std::string &from, const std::string &to, const std::string &message) override
    {
        // Each delivery uses a fresh easy handle, freed on every path out.
        const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl)
            throw DeliveryError("libcurl nu a putut fi pornit");
        const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
            curl_slist_append(nullptr, ("<" + to + ">").c_str()), curl_slist_free_all);
        Reader reader{message, 0};
        char error[CURL_ERROR_SIZE] = {};
        CURL *handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, m_settings.url.c_str());
        // NOSIGNAL keeps libcurl from using signals for its timeouts, as needed when transfers run
        // outside the main thread.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
        // Plain smtp must upgrade to TLS, except to a loopback host, where TLS is tried but not
        // required; smtps is TLS from the start and needs no option.
        if (m_url.scheme == "smtp")
            curl_easy_setopt(handle, CURLOPT_USE_SSL,
                             isLoopbackHost(m_url.host) ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
        if (m_settings.login) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, m_settings.login->user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, m_settings.login->password.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
        curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &Reader::read);
        curl_easy_setopt(handle, CURLOPT_READDATA, &reader);
        // On failure the reason is libcurl's error buffer, or its generic text when that is empty,
        // plus the SMTP reply code when the server answered, for example " (răspuns SMTP 550)".
        const CURLcode result = curl_easy_perform(handle);
        if (result != CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            std::string reason = error[0] ? error : curl_easy_strerror(result);
            if (status > 0)
                reason += " (răspuns SMTP " + std::to_string(status) + ")";
            throw DeliveryError(reason);
        }
    }

    [[nodiscard]] std::string describe() const override
    {
        return "SMTP " + m_url.withoutLogin + (m_settings.login ? ", cu autentificare" : "");
    }

private:
    // Reader refers to the caller's message, which outlives the curl_easy_perform call that reads
    // through it.
    struct Reader {
        const std::string &text;
        std::size_t at;

        static std::size_t read(char *buffer, std::size_t size, std::size_t count, void *self)
        {
            auto *reader = static_cast<Reader *>(self);
            // Once everything has been copied this returns 0, which ends the upload.
            const std::size_t n = std::min(size * count, reader->text.size() - reader->at);
            std::copy_n(reader->text.data() + reader->at, n, buffer);
            reader->at += n;
            return n;
        }
    };

    SmtpSettings m_settings;
    UrlParts m_url;
};

// sendmail reads the message with the system's line ends.
std::string withLineFeeds(const std::string &message)
{
    std::string text;
    text.reserve(message.size());
    // A CR is dropped only when an LF follows it: "a\r\nb" becomes "a\nb", while a lone CR stays.
    for (std::size_t at = 0; at < message.size(); ++at)
        if (!(message[at] == '\r' && at + 1 < message.size() && message[at + 1] == '\n'))
            text += message[at];
    return text;
}

class SendmailTransport : public MailTransport {
public:
    explicit SendmailTransport(SendmailSettings settings) : m_settings(std::move(settings)) {}

    void deliver(const std::string &from, const std::string &to, const std::string &message) override
    {
        // Both pipes close on exec; dup2 onto stdin and stderr clears that flag on the copies the
        // child keeps.
        int input[2];
        int errors[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            throw DeliveryError(std::string("pipe: ") + std::strerror(errno));
        if (::pipe2(errors, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            throw DeliveryError(std::string("pipe: ") + std::strerror(errno));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        const std::string program = m_settings.program.string();
        // "--" ends the options, so a recipient starting with "-" is passed as an address.
        std::vector<std::string> arguments{program, "-i", "-f", from, "--", to};
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        // No shell is involved: the program path and each argument are passed as they are.
        const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        // The parent closes the child's pipe ends at once, so stderr reaches end-of-file when the
        // child exits and stdin does when input[1] is closed below.
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(errors[1]);
        if (spawned != 0) {
            ::close(input[1]);
            ::close(errors[0]);
            throw DeliveryError(program + " nu a putut fi pornit: " + std::strerror(spawned));
        }
        const std::string text = withLineFeeds(message);
        // Partial writes continue from where they stopped, and EINTR is retried.
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = ::write(input[1], text.data() + at, text.size() - at);
            if (written <= 0 && errno != EINTR)
                break; // the program stopped reading: its exit status says why
            at += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
        ::close(input[1]);
        std::string said;
        char buffer[512];
        // stderr is read until end-of-file and kept up to about 2000 bytes; the last chunk read
        // may overshoot that by up to 512.
        for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) != 0;)
            if (n > 0 && said.size() < 2000)
                said.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno != EINTR)
                break;
        ::close(errors[0]);
        int status = 0;
        // waitpid is retried while a signal interrupts it.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        // A non-zero exit, or death by a signal (reported as -1), becomes a DeliveryError carrying
        // the trimmed stderr text.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
                said.pop_back();
            throw DeliveryError(program + " a refuzat mesajul (cod " +
                                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")" +
                                (said.empty() ? "" : ": " + said));
        }
    }

    [[nodiscard]] std::string describe() const override { return "sendmail " + m_settings.program.string(); }

private:
    SendmailSettings m_settings;
};

// Strips trailing CR and LF, so a credentials file saved with CRLF line ends still reads
// correctly.
std::string withoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

} // namespace

std::unique_ptr<MailTransport> makeTransport(const TransportSettings &settings)
{
    // The SMTP transport is used when the variant holds SmtpSettings; otherwise it must hold
    // SendmailSettings.
    if (const auto *smtp = std::get_if<SmtpSettings>(&settings))
        return std::make_unique<SmtpTransport>(*smtp);
    return std::make_unique<SendmailTransport>(std::get<SendmailSettings>(settings));
}

std::optional<SmtpLogin> readSmtpLogin(const std::optional<std::filesystem::path> &file)
{
    if (file) {
        struct stat info {};
        if (::stat(file->c_str(), &info) != 0)
            throw std::invalid_argument("Fișierul de autentificare SMTP nu poate fi citit: " + file->string());
        // Any permission bit for group or others is refused: mode 644 fails, while 600 or 400
        // passes.
        if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            throw std::invalid_argument("Fișierul de autentificare SMTP " + file->string() +
                                        " trebuie să poată fi citit doar de proprietar (chmod 600).");
        std::ifstream in(*file);
        std::string user;
        std::string password;
        std::getline(in, user);
        std::getline(in, password);
        // An empty first line is refused, but the password line may be empty or absent.
        if (withoutLineEnd(user).empty())
            throw std::invalid_argument("Fișierul de autentificare SMTP " + file->string() +
                                        " are pe primul rând utilizatorul și pe al doilea parola.");
        return SmtpLogin{withoutLineEnd(user), withoutLineEnd(password)};
    }
    // Without a file, an unset or empty user means no login, and a missing password becomes empty.
    const char *user = std::getenv("SCRIVELA_SMTP_USER");
    const char *password = std::getenv("SCRIVELA_SMTP_PASSWORD");
    if (!user || !*user)
        return std::nullopt;
    return SmtpLogin{user, password ? password : ""};
}
