#pragma once

#include "background_process.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A real SMTP server on a free loopback port (smtp_sink.py on aiosmtpd). Each accepted message
// is read back as the sink's parser decoded it.
class SmtpSink {
public:
    explicit SmtpSink(const std::filesystem::path &folder);

    [[nodiscard]] std::string url() const { return "smtp://127.0.0.1:" + std::to_string(m_port); }
    // While refusing, every recipient gets a permanent 550.
    void setRefusing(bool refusing) const;
    // The messages received so far, oldest first.
    [[nodiscard]] std::vector<nlohmann::json> messages() const;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<BackgroundProcess> m_process;
    int m_port = 0;
};
