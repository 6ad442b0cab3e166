#pragma once

#include "storage/outbox.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

class MailTransport;
class Storage;

// Delivers the outbox table (mesaje_iesire) through a transport. A message is claimed in a write
// transaction before it is handed on (revendicat_pana), so of several processes on one database
// only one sends it; a process that dies holding a claim gives it up when the claim runs out.
// A refused or failed delivery stays in the table with its reason (eroare) and is tried again
// later, each time after a longer pause; a delivered one leaves it.
class MailDispatcher {
public:
    MailDispatcher(Storage &storage, MailTransport &transport, std::string from, std::ostream &log);

    struct Pass {
        int delivered = 0;
        int failed = 0;
    };
    // Sends every message due at `now` that no other process holds.
    Pass deliverDue(std::time_t now);

    // The pause before attempt `attempts` + 1: one minute, doubling, at most six hours.
    [[nodiscard]] static std::time_t retryDelay(int attempts);
    // How long a claim holds: longer than any one delivery may take.
    static constexpr std::time_t claimSeconds = 10 * 60;

private:
    struct Claimed;
    [[nodiscard]] std::optional<Claimed> claimNext(std::time_t now);

    Storage &m_storage;
    MailTransport &m_transport;
    std::string m_from;
    std::ostream &m_log;
};

// The delivery of a serving process, on a thread of its own: a pass when a message is queued
// here, and every half minute for what other processes queued or what waits for a retry.
// Requests only queue; they never wait for a mail server.
class DeliveryLoop {
public:
    explicit DeliveryLoop(MailDispatcher &dispatcher);
    ~DeliveryLoop();
    DeliveryLoop(const DeliveryLoop &) = delete;
    DeliveryLoop &operator=(const DeliveryLoop &) = delete;

    void wake();

private:
    void loop();

    MailDispatcher &m_dispatcher;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = true;
    bool m_stopping = false;
    std::thread m_thread;
};

// The outbox of a process that delivers: messages go into the table, and the loop is told.
class DeliveringOutbox : public Outbox {
public:
    DeliveringOutbox(Storage &storage, DeliveryLoop *loop) : m_queue(storage), m_loop(loop) {}

    void send(const std::string &to, const std::string &subject, const std::string &body) override;
    void sendWithin(Database &db, const std::string &to, const std::string &subject, const std::string &body) override;

private:
    DatabaseOutbox m_queue;
    DeliveryLoop *m_loop;
};
