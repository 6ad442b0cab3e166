#pragma once

#include "common/json.h"
#include "records/fields.h"
#include "storage/database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// INSERT of the given columns (names fixed in code); answers the new row's id.
std::int64_t insertRow(Database &db, std::string_view table, const std::vector<ColumnValue> &values);

// UPDATE of the given columns and updated_at, on the rows matching `where` (its parameters in
// whereArguments).
void updateRow(Database &db, std::string_view table, const std::vector<ColumnValue> &values, std::string_view where,
               const std::vector<SqlValue> &whereArguments);

// Texts a record's script answers.
struct RecordMessages {
    std::string_view added;
    std::string_view updated;
    std::string_view deleted;
    std::string_view notFound;
};

// A reason not to delete a record: countSql counts the caller's rows that still need it
// (parameter ?1 is the record's id, ?2 the caller's abonat_id); when the count is not zero the
// deletion is refused with `message`.
struct DeleteBlocker {
    std::string_view countSql;
    std::string_view message;
};

// A subscriber-owned table whose rows the client lists, adds, changes and deletes field by
// field. Table, column and join texts are fixed here in the code; only values travel as SQL
// parameters, and every statement is limited to the caller's rows.
class RecordTable {
public:
    std::string_view table;
    std::vector<FieldRule> fields;
    std::string_view joinedColumns = {}; // ", x.col AS name" display fields of other tables
    std::string_view joins = {};
    std::string_view orderBy = "t.id";
    RecordMessages messages = {};
    std::vector<DeleteBlocker> deleteBlockers = {};

    // The caller's rows, optionally narrowed by `condition` (on alias t, parameters from ?2 on).
    [[nodiscard]] JsonText list(Database &db, std::int64_t abonatId, std::string_view condition = {},
                                const std::vector<SqlValue> &arguments = {}) const;
    [[nodiscard]] std::int64_t insert(Database &db, std::int64_t abonatId, const Json &body) const;
    void update(Database &db, std::int64_t abonatId, std::int64_t id, const Json &body) const;
    void remove(Database &db, std::int64_t abonatId, std::int64_t id) const;
    // Throws ApiError (404, messages.notFound) unless the caller owns the row.
    void requireOwned(Database &db, std::int64_t abonatId, std::int64_t id) const;

    [[nodiscard]] std::vector<std::string_view> flagColumns() const;
};
