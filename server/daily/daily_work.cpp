/*
 * Runs a day's work and schedules it. runDailyWork asks the database for the last day run before
 * today and turns it into the months due. It then regenerates the copies and sends the reminders.
 * It records the day last, so a crash before the record leaves the day to be run again.
 * DailySchedule calls its work on its own thread, at start and after each local midnight, until it
 * is destroyed.
 */
#include "daily/daily_work.h"

#include "daily/calendar.h"
#include "daily/reminders.h"
#include "storage/storage.h"

using DuplicateRules::Day;
using DuplicateRules::Month;

namespace {

std::optional<Day> lastRunBefore(Storage &storage, const Day &today)
{
    auto access = storage.lock();
    Statement last = access.db().prepare("SELECT MAX(zi) FROM zile_rulate WHERE zi < ?");
    last.bindAll(today.text());
    if (!last.step() || last.isNull(0))
        return std::nullopt;
    return Day::read(last.text(0));
}

void recordRun(Storage &storage, const Day &today)
{
    auto access = storage.lock();
    access.db().prepare("INSERT INTO zile_rulate (zi) VALUES (?) ON CONFLICT DO NOTHING").bindAll(today.text()).run();
}

} // namespace

DuePeriods duePeriods(const Day &today, std::optional<Day> lastRun)
{
    const Month lastMonth = today.inMonth().previous();
    // Example: today in month 5 with a last run in month 2 gives months 2 to 4. A last run earlier
    // in month 5 (lastMonth 4 is before it) gives month 4 alone.
    if (!lastRun || lastMonth < lastRun->inMonth())
        return {lastMonth, lastMonth};
    return {lastRun->inMonth(), lastMonth};
}

DailyReport runDailyWork(Storage &storage, Outbox &outbox, const Day &today, std::ostream &log)
{
    DailyReport report;
    report.regeneration = regenerateContracts(storage, today, duePeriods(today, lastRunBefore(storage, today)), log);
    report.reminders = sendExpiryReminders(storage, outbox, today);
    recordRun(storage, today);
    return report;
}

// m_thread is declared last, so the mutex, condition and flag exist before the thread starts.
DailySchedule::DailySchedule(std::function<void(const Day &)> work)
    : m_work(std::move(work)), m_thread([this] { loop(); })
{}

DailySchedule::~DailySchedule()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DailySchedule::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const Day day = Calendar::today();
        // The lock is let go during the work, so the destructor can set m_stopping meanwhile.
        lock.unlock();
        m_work(day);
        lock.lock();
        // Woken early only to stop; a clock set back just runs the same day again, harmlessly.
        m_wake.wait_until(lock, Calendar::startOfDayAfter(day), [this] { return m_stopping; });
    }
}
