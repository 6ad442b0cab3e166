#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

// Why a message did not leave: kept beside the message in the outbox. Never carries credentials.
class DeliveryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Hands one formatted message (mail_message.h) to the next mail server.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    // Throws DeliveryError when the message was not accepted.
    virtual void deliver(const std::string &from, const std::string &to, const std::string &message) = 0;
    // How the server delivers, for its start-up log: no password, ever.
    [[nodiscard]] virtual std::string describe() const = 0;
};

// A login to the SMTP server, read from a file or the environment at start.
struct SmtpLogin {
    std::string user;
    std::string password;
};

// SMTP through libcurl. smtps:// is TLS from the first byte; smtp:// must switch to TLS with
// STARTTLS before anything is sent, except to a server on this machine, which may speak plain.
struct SmtpSettings {
    std::string url;
    std::optional<SmtpLogin> login;
};

// The system's sendmail (or any program that takes it's options: -i -f FROM -- TO, the message on
// standard input).
struct SendmailSettings {
    std::filesystem::path program;
};

using TransportSettings = std::variant<SmtpSettings, SendmailSettings>;

// Throws std::invalid_argument for an address we refuse (another scheme, a login written in it).
std::unique_ptr<MailTransport> makeTransport(const TransportSettings &settings);

// The login for --smtp-credentials FILE (the user on the first line, the password on the second,
// the file readable by its owner only) or, without a file, SCRIVELA_SMTP_USER and
// SCRIVELA_SMTP_PASSWORD; nothing when neither is given.
std::optional<SmtpLogin> readSmtpLogin(const std::optional<std::filesystem::path> &file);
