#pragma once

#include "http/router.h"
#include "records/record_table.h"
#include "scripts/scripts.h"

#include <string>

// Which of the standard actions a record's script offers besides add. A script that lists its
// records its own way (narrowed to a parent record, say) leaves out the standard list.
struct RecordActions {
    bool list = true;
    bool update = true;
    bool remove = true;
};

// Registers add and, as chosen, list, update and delete for a subscriber-owned record.
void registerRecordScript(Router &router, Backend &backend, const std::string &script, const RecordTable &records,
                          RecordActions actions);
