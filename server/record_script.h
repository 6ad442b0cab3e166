#pragma once

#include "record_table.h"
#include "router.h"
#include "scripts.h"

#include <string>

// Which of the standard actions a record's script offers.
struct RecordActions {
    bool update = true;
    bool remove = true;
};

// Registers list, add and, as chosen, update and delete for a subscriber-owned record.
void registerRecordScript(Router &router, Backend &backend, const std::string &script, const RecordTable &records,
                          RecordActions actions);
