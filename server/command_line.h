#pragma once

#include "api_server.h"
#include "storage.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

struct ServeCommand {
    StorageLocation storage;
    ListenOptions listen;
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

using Command = std::variant<ServeCommand, CreateAccountCommand, SeedDemoCommand, MoveOutboxCommand>;

// Reads the command line (without the program name). Throws std::invalid_argument with a
// message for the user when it is malformed.
Command parseCommandLine(const std::vector<std::string> &arguments);

std::string usageText();

// True for the addresses that only this machine reaches: 127.0.0.0/8, ::1 (also written as an
// IPv4-mapped 127.x address) and the name "localhost". Any other name counts as a network address,
// whatever it resolves to today.
bool isLoopbackHost(const std::string &host);
