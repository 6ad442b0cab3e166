/*
 * Sends expiry reminders. dueReminders lists the active contracts that have an end date and whose
 * subscriber wants reminders. It keeps those whose days left fall in a span of reminderFor, and
 * sendExpiryReminders hands each of them to sendOnce. sendOnce, under its own lock and in one
 * transaction, marks the reminder in remindere_trimise and queues the message built by subjectOf
 * and bodyOf.
 */
#include "daily/reminders.h"

#include "storage/outbox.h"
#include "storage/storage.h"

#include <string>
#include <vector>

using DuplicateRules::Day;

namespace {

struct Reminder {
    std::int64_t contractId = 0;
    std::int64_t abonatId = 0;
    // endText is data_sfarsit exactly as stored and is kept for the remindere_trimise key; end is
    // the same text parsed.
    std::string endText;
    // kind is 0, 7 or 30, from reminderFor; daysLeft is the actual count, which may lie anywhere
    // inside that span.
    int kind = 0;
    int daysLeft = 0;
    std::string to;
    std::string number;
    std::string title;
    std::string client;
    Day end;
};

// Romanian counts: "1 zi", "7 zile", "30 de zile" (from 20 on, a number takes "de").
std::string days(int count)
{
    if (count == 1)
        return "1 zi";
    // Only the last two digits decide: 7 gives "7 zile", 30 gives "30 de zile", 100 gives "100 de
    // zile" and 119 gives "119 zile".
    const int lastTwo = count % 100;
    return std::to_string(count) + (lastTwo == 0 || lastTwo >= 20 ? " de zile" : " zile");
}

std::string dotted(const Day &day)
{
    const std::string iso = day.text();
    // Reads the parts of "yyyy-MM-dd" by position and writes them as "dd.MM.yyyy".
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

std::string subjectOf(const Reminder &reminder)
{
    const std::string contract = "Contractul " + reminder.number;
    return reminder.daysLeft == 0 ? contract + " expiră astăzi" : contract + " expiră în " + days(reminder.daysLeft);
}

std::string bodyOf(const Reminder &reminder)
{
    std::string body = "Bună ziua,\n\n";
    body += "Contractul " + reminder.number;
    // The title and client are left out when empty; a contract without a client gets an empty name
    // from the LEFT JOIN below.
    if (!reminder.title.empty())
        body += " „" + reminder.title + "”";
    if (!reminder.client.empty())
        body += ", încheiat cu " + reminder.client;
    body += reminder.daysLeft == 0
                ? ", expiră astăzi, " + dotted(reminder.end) + ".\n\n"
                : ", expiră pe " + dotted(reminder.end) + ", peste " + days(reminder.daysLeft) + ".\n\n";
    body += "Dacă doriți să îl prelungiți, pregătiți din timp un contract nou sau un act adițional în Scrivela.\n\n";
    body += "Aceste mesaje pot fi oprite din setările contului.\n";
    return body;
}

std::vector<Reminder> dueReminders(Database &db, const Day &today)
{
    Statement active = db.prepare(
        "SELECT c.id, c.abonat_id, c.data_sfarsit, a.email, c.numar_contract, c.titlu, cl.denumire "
        "FROM contracte c JOIN abonati a ON a.id = c.abonat_id "
        "LEFT JOIN clienti cl ON cl.id = c.client_id AND cl.abonat_id = c.abonat_id "
        "WHERE c.status = 'activ' AND c.data_sfarsit IS NOT NULL AND a.remindere_expirare = 1 ORDER BY c.id");
    std::vector<Reminder> due;
    while (active.step()) {
        const std::optional<Day> end = Day::read(active.text(2));
        // A stored end date that does not parse is skipped, not reported.
        if (!end)
            continue;
        // Example: 12 days left gives kind 30, while the message still says 12 days.
        const int left = today.daysUntil(*end);
        const std::optional<int> kind = reminderFor(left);
        if (!kind)
            continue;
        due.push_back({.contractId = active.integer(0),
                       .abonatId = active.integer(1),
                       .endText = active.text(2),
                       .kind = *kind,
                       .daysLeft = left,
                       .to = active.text(3),
                       .number = active.text(4),
                       .title = active.text(5),
                       .client = active.optionalText(6).value_or(""),
                       .end = *end});
    }
    return due;
}

// Takes the reminder and queues its message in one transaction, so that a reminder counts as
// sent only together with its message (a process stopped in between leaves it due); false when
// another run took it first.
bool sendOnce(Storage &storage, Outbox &outbox, const Reminder &reminder)
{
    auto access = storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    bool fresh = false;
    {
        // Finished before the commit: SQLite commits no transaction with a statement still open.
        Statement taken = db.prepare("INSERT INTO remindere_trimise (contract_id, abonat_id, data_sfarsit, zile) "
                                     "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING contract_id");
        taken.bindAll(reminder.contractId, reminder.abonatId, reminder.endText, std::int64_t(reminder.kind));
        fresh = taken.step();
    }
    if (!fresh)
        return false;
    // If sendWithin throws, the transaction is not committed, and the destructor rolls back the
    // mark with it.
    outbox.sendWithin(db, reminder.to, subjectOf(reminder), bodyOf(reminder));
    transaction.commit();
    return true;
}

} // namespace

std::optional<int> reminderFor(int daysLeft)
{
    // Negative counts (contracts already ended) and counts above 30 get no reminder.
    if (daysLeft == 0)
        return 0;
    if (daysLeft >= 1 && daysLeft <= 7)
        return 7;
    if (daysLeft >= 8 && daysLeft <= 30)
        return 30;
    return std::nullopt;
}

int sendExpiryReminders(Storage &storage, Outbox &outbox, const Day &today)
{
    std::vector<Reminder> due;
    {
        auto access = storage.lock();
        // Listed under one lock; each send takes the lock again, so requests are served between
        // messages.
        due = dueReminders(access.db(), today);
    }
    int sent = 0;
    for (const Reminder &reminder : due)
        sent += sendOnce(storage, outbox, reminder) ? 1 : 0;
    return sent;
}
