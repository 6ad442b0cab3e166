/*
 * Builds and runs the SQL behind a RecordTable. list assembles a SELECT from the field keys, the
 * display joins and the sort order. insert and update first pass the JSON body through parseFields
 * and checkReferences, then write through the free helpers insertRow and updateRow. remove runs
 * each delete blocker before it deletes. Every statement is filtered on abonat_id, and update and
 * remove call requireOwned first, so another subscriber's id is reported as not found. Values are
 * bound as parameters, while table and column names are concatenated into the text.
 */
#include "records/record_table.h"

#include "common/api_error.h"

#include <string>

// Keys of the Flag fields, in the order of fields. list hands them to rowsJson.
std::vector<std::string_view> RecordTable::flagColumns() const
{
    std::vector<std::string_view> flags;
    for (const FieldRule &field : fields)
        if (field.kind == FieldKind::Flag)
            flags.push_back(field.key);
    return flags;
}

JsonText RecordTable::list(Database &db, std::int64_t abonatId, std::string_view condition,
                           const std::vector<SqlValue> &arguments) const
{
    // Column order is id, abonat_id, each field key, then the two timestamps, then joinedColumns,
    // which must therefore begin with its own comma.
    std::string sql = "SELECT t.id, t.abonat_id";
    for (const FieldRule &field : fields)
        sql += ", t." + std::string(field.key);
    sql += ", t.created_at, t.updated_at";
    sql += joinedColumns;
    sql += " FROM " + std::string(table) + " t ";
    sql += joins;
    // ?1 is always the subscriber, so a caller's condition numbers its parameters from ?2. For
    // example, "t.client_id = ?2" with arguments {5} binds 5 at index 2.
    sql += " WHERE t.abonat_id = ?1";
    // An empty condition adds nothing. The parentheses keep an OR inside the condition from
    // escaping the abonat_id filter.
    if (!condition.empty())
        sql += " AND (" + std::string(condition) + ")";
    sql += " ORDER BY " + std::string(orderBy);

    Statement statement = db.prepare(sql);
    statement.bind(1, abonatId);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        statement.bind(static_cast<int>(i) + 2, arguments[i]);
    return statement.rowsJson(flagColumns());
}

// Columns and placeholders grow in the same loop, so their counts always match. Two values give
// "(a, b) VALUES (?, ?)", and the values are bound from index 1 in the same order.
std::int64_t insertRow(Database &db, std::string_view table, const std::vector<ColumnValue> &values)
{
    std::string columns;
    std::string placeholders;
    for (const ColumnValue &value : values) {
        columns += (columns.empty() ? "" : ", ") + std::string(value.column);
        placeholders += placeholders.empty() ? "?" : ", ?";
    }
    Statement statement = db.prepare("INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" +
                                     placeholders + ") RETURNING id");
    for (std::size_t i = 0; i < values.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, values[i].value);
    return statement.insertedId();
}

void updateRow(Database &db, std::string_view table, const std::vector<ColumnValue> &values, std::string_view where,
               const std::vector<SqlValue> &whereArguments)
{
    // updated_at comes first and is always set, so the SET list is never empty even when values
    // is.
    std::string assignments = "updated_at = " + std::string(db.currentTimeSql());
    for (const ColumnValue &value : values)
        assignments += ", " + std::string(value.column) + " = ?";
    Statement statement =
        db.prepare("UPDATE " + std::string(table) + " SET " + assignments + " WHERE " + std::string(where));
    // A single counter runs across both lists. The n values take 1..n and the where arguments
    // continue at n+1, so `where` must use plain ? in that order; update's "id = ? AND abonat_id =
    // ?" gets n+1 and n+2.
    int index = 0;
    for (const ColumnValue &value : values)
        statement.bind(++index, value.value);
    for (const SqlValue &argument : whereArguments)
        statement.bind(++index, argument);
    statement.run();
}

std::int64_t RecordTable::insert(Database &db, std::int64_t abonatId, const Json &body) const
{
    // abonat_id is prepended only after checkReferences, and it comes from the caller rather than
    // the body.
    auto values = parseFields(body, fields, ParseMode::Create);
    checkReferences(db, abonatId, fields, values);
    values.insert(values.begin(), ColumnValue{"abonat_id", abonatId});
    return insertRow(db, table, values);
}

void RecordTable::update(Database &db, std::int64_t abonatId, std::int64_t id, const Json &body) const
{
    // Ownership is checked before the body is parsed, so a foreign or unknown id fails with
    // notFound even when the body is also invalid.
    requireOwned(db, abonatId, id);
    const auto values = parseFields(body, fields, ParseMode::Change);
    checkReferences(db, abonatId, fields, values);
    updateRow(db, table, values, "id = ? AND abonat_id = ?", {id, abonatId});
}

void RecordTable::remove(Database &db, std::int64_t abonatId, std::int64_t id) const
{
    requireOwned(db, abonatId, id);
    // Blockers run in order. The first nonzero count throws conflict, so later blockers and the
    // DELETE never run.
    for (const DeleteBlocker &blocker : deleteBlockers) {
        Statement count = db.prepare(blocker.countSql);
        // id binds to ?1 and abonatId to ?2, matching the blocker convention.
        count.bindAll(id, abonatId);
        count.step();
        if (count.integer(0) > 0)
            throw ApiError::conflict(std::string(blocker.message));
    }
    db.prepare("DELETE FROM " + std::string(table) + " WHERE id = ? AND abonat_id = ?").bindAll(id, abonatId).run();
}

void RecordTable::requireOwned(Database &db, std::int64_t abonatId, std::int64_t id) const
{
    // Selects a constant only to learn whether the row exists; step() returning false means there
    // is no such row for this subscriber.
    Statement statement = db.prepare("SELECT 1 FROM " + std::string(table) + " WHERE id = ? AND abonat_id = ?");
    statement.bindAll(id, abonatId);
    if (!statement.step())
        throw ApiError::notFound(std::string(messages.notFound));
}
