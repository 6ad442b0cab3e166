/*
 * Runs an SMTP sink script under python3 as a background process and reads back the messages it
 * stores as JSON files. The constructor waits until the script writes its port to sink.port;
 * setRefusing creates or removes a marker file named refuse in the messages folder, and messages
 * parses each .json file there in file-name order.
 */
#include "smtp_sink.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

SmtpSink::SmtpSink(const std::filesystem::path &folder) : m_folder(folder / "messages")
{
    std::filesystem::create_directories(m_folder);
    const auto portFile = folder / "sink.port";
    m_process = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/python3", SCRIVELA_SMTP_SINK, m_folder.string()}, Environment{}, portFile,
        folder / "sink.log");
    // The port counts as known once the file parses as an integer; if eventually answers false,
    // the constructor throws, naming the log.
    const bool started = eventually([&] {
        std::ifstream in(portFile);
        return static_cast<bool>(in >> m_port);
    });
    if (!started)
        throw std::runtime_error("the SMTP sink did not start; see " + (folder / "sink.log").string());
}

void SmtpSink::setRefusing(bool refusing) const
{
    if (refusing)
        std::ofstream(m_folder / "refuse") << "1";
    else
        std::filesystem::remove(m_folder / "refuse");
}

std::vector<nlohmann::json> SmtpSink::messages() const
{
    std::vector<std::filesystem::path> names;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    std::vector<nlohmann::json> messages;
    for (const auto &name : names)
        messages.push_back(nlohmann::json::parse(std::ifstream(name)));
    return messages;
}
