#pragma once

#include "server_process.h"

#include <string>

// A PostgreSQL cluster of one test's own, in a temporary folder on a free loopback port, that
// the test may stop and start again while its server runs (the run's shared cluster serves other
// tests meanwhile). Found in /usr/lib/postgresql/*/bin; as root it runs as the postgres user,
// since initdb refuses root.
class ThrowawayCluster {
public:
    // Empty when the PostgreSQL programs are installed, otherwise why the cluster cannot run.
    static std::string missing();

    ThrowawayCluster();
    ~ThrowawayCluster();
    ThrowawayCluster(const ThrowawayCluster &) = delete;
    ThrowawayCluster &operator=(const ThrowawayCluster &) = delete;

    // The address of its maintenance database.
    [[nodiscard]] std::string url() const;
    // pg_ctl stop -m fast: open sessions are ended, new connections refused.
    void stop();
    // Starts it again on the same port and data.
    void start();

private:
    CommandResult run(const std::string &program, const std::vector<std::string> &arguments) const;

    TempFolder m_folder;
    std::string m_bin;
    int m_port = 0;
    bool m_running = false;
};
