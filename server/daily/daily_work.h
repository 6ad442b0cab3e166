#pragma once

#include "daily/regeneration.h"
#include "duplicate_rules.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

class Outbox;
class Storage;

struct DailyReport {
    RegenerationReport regeneration;
    int reminders = 0;
};

// What is due on `today`: the monthly copies and the expiry reminders. The day is recorded
// afterwards (zile_rulate); the next run learns from it which month starts it missed. Running a
// day twice, or two processes at once, makes nothing twice.
DailyReport runDailyWork(Storage &storage, Outbox &outbox, const DuplicateRules::Day &today, std::ostream &log);

// The months a run on `today` regenerates, given the last day a run finished before it (none for
// a database that never had one): from the month of that run (its month's end was not yet seen)
// up to last month; only last month on a first run, which cannot know what it missed.
[[nodiscard]] DuePeriods duePeriods(const DuplicateRules::Day &today, std::optional<DuplicateRules::Day> lastRun);

// The daily work of a serving process: once at start (catching up what it missed while down),
// then after each midnight of the server's time zone, on a thread of its own.
class DailySchedule {
public:
    // `work` runs the day given; it reports its own failures.
    explicit DailySchedule(std::function<void(const DuplicateRules::Day &)> work);
    ~DailySchedule();
    DailySchedule(const DailySchedule &) = delete;
    DailySchedule &operator=(const DailySchedule &) = delete;

private:
    void loop();

    std::function<void(const DuplicateRules::Day &)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
