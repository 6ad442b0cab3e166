/*
 * Moves queued mail from the mesaje_iesire table to a transport. deliverDue calls claimNext
 * repeatedly; each call, in one transaction, takes the lowest-id row that is due and unclaimed,
 * raises its attempt count and marks it claimed for claimSeconds. The message is then sent with
 * the storage lock released. The row is deleted on success, or on failure gets the error, a later
 * retry time and a cleared claim. DeliveryLoop runs deliverDue on its own thread, woken by
 * DeliveringOutbox after a message is queued or every 30 seconds, and its destructor stops and
 * joins that thread.
 */
#include "mail/mail_dispatcher.h"

#include "mail/mail_message.h"
#include "mail/mail_transport.h"
#include "storage/storage.h"

#include <algorithm>
#include <chrono>
#include <iostream>

struct MailDispatcher::Claimed {
    std::int64_t id = 0;
    std::string to;
    std::string subject;
    std::string body;
    std::time_t created = 0;
    int attempts = 0;
};

MailDispatcher::MailDispatcher(Storage &storage, MailTransport &transport, std::string from, std::ostream &log)
    : m_storage(storage), m_transport(transport), m_from(std::move(from)), m_log(log)
{}

// The delay is 60 s for attempt 1, 120 s for attempt 2 and 240 s for attempt 3. Doubling stops
// once six hours (21600 s) is reached, so attempt 10 (60 × 2^9 = 30720) gets 21600, and large
// counts cannot overflow.
std::time_t MailDispatcher::retryDelay(int attempts)
{
    constexpr std::time_t longest = 6 * 60 * 60;
    std::time_t delay = 60;
    for (int i = 1; i < attempts && delay < longest; ++i)
        delay *= 2;
    return std::min(delay, longest);
}

std::optional<MailDispatcher::Claimed> MailDispatcher::claimNext(std::time_t now)
{
    // The storage lock is held for the whole claim and released on return, before anything is
    // sent.
    auto access = m_storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    std::optional<Claimed> claimed;
    {
        // Finished before the commit: SQLite commits nothing while a statement is open.
        Statement next = db.prepare("SELECT id, catre, subiect, corp, creat_la, incercari FROM mesaje_iesire "
                                    "WHERE urmatoarea_incercare <= ? AND revendicat_pana <= ? ORDER BY id LIMIT 1");
        next.bindAll(std::int64_t(now), std::int64_t(now));
        // The attempt count is raised here and stored with the claim, so an attempt is counted
        // even if the process dies while sending.
        if (next.step())
            claimed = Claimed{next.integer(0),
                              next.text(1),
                              next.text(2),
                              next.text(3),
                              static_cast<std::time_t>(next.integer(4)),
                              static_cast<int>(next.integer(5)) + 1};
    }
    if (!claimed)
        return std::nullopt;
    // The claim holds until now + 600 s; until then, other processes' SELECT skips the row.
    db.prepare("UPDATE mesaje_iesire SET revendicat_pana = ?, incercari = ? WHERE id = ?")
        .bindAll(std::int64_t(now + claimSeconds), std::int64_t(claimed->attempts), claimed->id)
        .run();
    transaction.commit();
    return claimed;
}

MailDispatcher::Pass MailDispatcher::deliverDue(std::time_t now)
{
    Pass pass;
    // The same `now` is used throughout the pass. A failed message gets a retry time after it, and
    // a delivered one is deleted, so each message is taken at most once per pass and the loop
    // ends.
    while (const std::optional<Claimed> message = claimNext(now)) {
        std::optional<std::string> failure;
        // Only DeliveryError is caught here; any other exception leaves the pass with the row
        // still claimed until revendicat_pana passes.
        try {
            m_transport.deliver(m_from, message->to,
                                formatMessage({.from = m_from,
                                               .to = message->to,
                                               .subject = message->subject,
                                               .body = message->body,
                                               .date = message->created}));
        } catch (const DeliveryError &error) {
            failure = error.what();
        }
        // The lock is taken again only for the bookkeeping write after the send.
        auto access = m_storage.lock();
        if (!failure) {
            access.db().prepare("DELETE FROM mesaje_iesire WHERE id = ?").bindAll(message->id).run();
            ++pass.delivered;
            continue;
        }
        const std::time_t retry = now + retryDelay(message->attempts);
        // Setting revendicat_pana to 0 releases the claim, so the row becomes due again at the
        // retry time.
        access.db()
            .prepare("UPDATE mesaje_iesire SET eroare = ?, urmatoarea_incercare = ?, revendicat_pana = 0 WHERE id = ?")
            .bindAll(*failure, std::int64_t(retry), message->id)
            .run();
        ++pass.failed;
        // The recipient is left out of the log: it names a subscriber.
        m_log << "Mesajul " << message->id << " nu a fost livrat (încercarea " << message->attempts << "): " << *failure
              << std::endl;
    }
    return pass;
}

// The thread starts in the initialiser list; m_thread is declared last, so every other member is
// ready before loop runs.
DeliveryLoop::DeliveryLoop(MailDispatcher &dispatcher) : m_dispatcher(dispatcher), m_thread([this] { loop(); }) {}

// m_stopping is set under the mutex so the wait predicate sees it; join waits for any pass in
// progress to finish.
DeliveryLoop::~DeliveryLoop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DeliveryLoop::wake()
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = true;
    }
    m_wake.notify_all();
}

// m_pending starts true, so the first wait returns at once and a pass runs at start-up.
void DeliveryLoop::loop()
{
    constexpr auto poll = std::chrono::seconds(30);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // The wait returns on wake, on stop or after 30 s, and a pass runs in every case but stop,
        // including a timeout with nothing pending.
        m_wake.wait_for(lock, poll, [this] { return m_pending || m_stopping; });
        if (m_stopping)
            break;
        m_pending = false;
        // The mutex is released during the pass so that wake and the destructor do not block on
        // delivery; a wake during the pass sets m_pending and brings another pass straight after.
        lock.unlock();
        try {
            m_dispatcher.deliverDue(std::time(nullptr));
        } catch (const std::exception &error) {
            // The database was unreachable: the messages wait for the next pass.
            std::clog << "Livrarea e-mailului a eșuat: " << error.what() << std::endl;
        }
        lock.lock();
    }
}

// With a null loop pointer the message only waits in the table.
void DeliveringOutbox::send(const std::string &to, const std::string &subject, const std::string &body)
{
    m_queue.send(to, subject, body);
    if (m_loop)
        m_loop->wake();
}

void DeliveringOutbox::sendWithin(Database &db, const std::string &to, const std::string &subject,
                                  const std::string &body)
{
    m_queue.sendWithin(db, to, subject, body);
    // Woken early, the loop waits for the storage lock and so for the caller's commit.
    if (m_loop)
        m_loop->wake();
}
