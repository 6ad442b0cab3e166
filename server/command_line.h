#pragma once

#include "http/api_server.h"
#include "storage/storage.h"
#include "storage/storage_quota.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// How a process hands e-mail on: --smtp URL (credentials from --smtp-credentials FILE or the
// environment, never the command line) or --sendmail PROGRAM, with --mail-from ADDRESS. Without
// them messages wait in the outbox.
struct SmtpChoice {
    std::string url;
    std::optional<std::filesystem::path> credentialsFile;
};
struct SendmailChoice {
    std::filesystem::path program;
};
struct MailOptions {
    std::variant<SmtpChoice, SendmailChoice> transport;
    std::string from;
};

// What the processes that do the daily work share: their mail and the time zone whose days they
// count (--time-zone, else the system's).
struct WorkOptions {
    std::optional<MailOptions> mail;
    std::optional<std::string> timeZone;
};

struct ServeCommand {
    StorageLocation storage;
    ListenOptions listen;
    WorkOptions work;
    // The bytes of files each subscriber may keep (--quota-per-subscriber).
    std::int64_t quotaPerSubscriber = StorageQuota::defaultLimit;
};

// Runs what is due on one day (today, or --date YYYY-MM-DD): the monthly copies and the expiry
// reminders, then delivers what is due when mail is configured.
struct DailyCommand {
    StorageLocation storage;
    WorkOptions work;
    std::optional<std::string> date;
};

struct CreateAccountCommand {
    StorageLocation storage;
    std::string email;
    std::string denumire;
    bool superadmin = false;
};

struct SeedDemoCommand {
    StorageLocation storage;
};

// Moves the messages waiting in a PostgreSQL database's outbox into a folder, as files.
struct MoveOutboxCommand {
    SharedDatabase database;
    std::filesystem::path folder;
};

// A data folder's backup into one archive, and its restoration into a new folder (storage/backup.h).
struct BackupCommand {
    DataFolder data;
    std::filesystem::path archive;
};
struct RestoreCommand {
    std::filesystem::path archive;
    DataFolder data;
};

using Command = std::variant<ServeCommand, CreateAccountCommand, SeedDemoCommand, MoveOutboxCommand, DailyCommand,
                             BackupCommand, RestoreCommand>;

// Reads the command line (without the program name). Throws std::invalid_argument with a
// message for the user when it is malformed.
Command parseCommandLine(const std::vector<std::string> &arguments);

std::string usageText();
