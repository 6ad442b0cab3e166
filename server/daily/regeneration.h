#pragma once

#include "duplicate_rules.h"

#include <ostream>

class Storage;

// The months whose contracts are due for their copy on a run: normally the month that just
// ended; after a server was down, also the months that ended unseen since its last run.
struct DuePeriods {
    DuplicateRules::Month first;
    DuplicateRules::Month last;
};

struct RegenerationReport {
    int copies = 0;
    // Of those, copies of contracts whose period ended before last month (a missed month start).
    int caughtUp = 0;
};

// Gives every contract due for it its copy for the month of `today`, by the duplicate rules: each
// monthly, active contract that regenerates automatically and whose period lies in `due`. One
// transaction per copy, with its modules; the table regenerari holds one row per source, so no
// second copy of a source can ever be made, however many processes run at once or how often a
// run is repeated after a crash. Copies are drafts: the chain goes on from a copy once it is
// active.
RegenerationReport regenerateContracts(Storage &storage, const DuplicateRules::Day &today, const DuePeriods &due,
                                       std::ostream &log);
