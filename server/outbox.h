#pragma once

#include <filesystem>
#include <string>

// Outgoing e-mail. No mail server runs beside us, so each message is written as one text file
// in the outbox folder, from where an operator or a mail relay can pick it up.
class Outbox {
public:
    explicit Outbox(std::filesystem::path folder);

    void send(const std::string &to, const std::string &subject, const std::string &body);

private:
    std::filesystem::path m_folder;
};
