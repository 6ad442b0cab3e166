/*
 * Writes each outgoing message as one text file in a folder only its owner can enter. The
 * constructor creates the folder and sets its permissions. send names each file by UTC time and
 * random hex, writes it under a hidden name and then renames it into view.
 */
#include "outbox.h"

#include "secrets.h"

#include <ctime>
#include <fstream>
#include <stdexcept>

Outbox::Outbox(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

void Outbox::send(const std::string &to, const std::string &subject, const std::string &body)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // A stamp to the second could repeat within that second; the random suffix keeps two messages
    // sent in the same second apart.
    const std::string name = std::string(stamp) + "-" + randomHex(4) + ".txt";

    // Written under a hidden name and renamed, so that a reader never sees half a message.
    const std::filesystem::path partial = m_folder / ("." + name);
    {
        std::ofstream out(partial, std::ios::binary);
        out << "Către: " << to << "\nSubiect: " << subject << "\n\n" << body;
        if (!out.flush())
            throw std::runtime_error("mesajul nu a putut fi scris în " + partial.string());
    }
    std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    std::filesystem::rename(partial, m_folder / name);
}
