#pragma once

#include "duplicate_rules.h"

class Outbox;
class Storage;

// Expiry reminders: the subscriber hears of an active contract 30 days and 7 days before its end
// and on its end day, unless the account turned reminders off (abonati.remindere_expirare).
// Each reminder is marked in remindere_trimise, keyed by contract, end date and reminder, before
// it is handed to the outbox, so another process or a later run finds it taken; a message the
// outbox refuses gives its mark back for the next run. A server that missed the exact day still
// sends the reminder whose span the contract is in (8 to 30 days left, 1 to 7, the end day),
// saying how many days are left. Answers how many reminders were sent.
int sendExpiryReminders(Storage &storage, Outbox &outbox, const DuplicateRules::Day &today);

// The reminder whose span `daysLeft` falls in: 30, 7 or 0; nothing outside them.
[[nodiscard]] std::optional<int> reminderFor(int daysLeft);
