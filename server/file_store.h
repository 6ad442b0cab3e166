#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The stored files of templates and personal documents. Each lives under a random name that the
// server chose (the client's file name is only a label kept in the database). A file is written
// completely and flushed before its row is committed, and removed only after its row is gone,
// so a crash can leave at most an unreferenced file, which removeUnreferenced() clears at start.
class FileStore {
public:
    explicit FileStore(std::filesystem::path folder);

    // Stores the bytes and answers the new file's key.
    [[nodiscard]] std::string store(std::string_view bytes);
    // Opens a stored file; nothing when it is missing. An open file stays readable to its end even
    // when it is replaced or removed meanwhile, so a caller opens it while the row that names it
    // cannot change and reads it afterwards.
    [[nodiscard]] std::optional<std::ifstream> open(const std::string &key) const;
    void remove(const std::string &key) noexcept;

    // Everything left to read in an open file.
    [[nodiscard]] static std::string readAll(std::ifstream &file);

    // Deletes every file older than `minimumAge` whose key is not in `referenced` (half-written
    // files included). The age spares a file that another process has just written and is about
    // to commit.
    void removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge);

private:
    [[nodiscard]] std::filesystem::path pathOf(const std::string &key) const;

    std::filesystem::path m_folder;
};
