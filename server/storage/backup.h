#pragma once

#include <filesystem>

// A data folder's backup in one archive: its SQLite database, the stored files that database
// names and the server's key file. It can be made while a server runs on the folder: the database
// is copied through SQLite's online backup (one consistent state), and stored files, which are
// never changed in place, are taken before and after that state so that every file it names is
// there. Throws std::runtime_error with a message for the user.
void backupDataFolder(const std::filesystem::path &dataFolder, const std::filesystem::path &archive);

// Brings a backup back into a new data folder: one that does not exist yet or is empty (a backup
// never lands on top of data). The database is checked (integrity_check) before the folder is
// left in place. Throws std::runtime_error with a message for the user.
void restoreDataFolder(const std::filesystem::path &archive, const std::filesystem::path &dataFolder);
