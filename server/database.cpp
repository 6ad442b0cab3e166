/*
 * Helpers of Statement and Transaction. They step a statement to its end, read an inserted id and
 * turn result rows into JSON objects, with chosen columns given as booleans. The transaction rolls
 * back unless it is committed.
 */
#include "database.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

void Statement::run()
{
    // Steps until no row is left and discards the rows, so the statement is finished.
    while (step()) {}
}

std::int64_t Statement::insertedId()
{
    if (!step())
        throw std::logic_error("INSERT … RETURNING id answered no row");
    const std::int64_t id = integer(0);
    // The rest of the result is stepped through, so the statement is finished before any commit.
    run();
    return id;
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

// How the columns of a result are answered: their names, and which hold 0/1 flags.
struct Statement::ResultColumns {
    std::vector<std::string> names;
    std::vector<bool> flags;
    // Whether every name is different, so that a row's members can be appended without looking
    // for an earlier one of the same name.
    bool distinct = true;
};

Statement::ResultColumns Statement::resultColumns(std::span<const std::string_view> flagColumns) const
{
    ResultColumns columns;
    for (int column = 0; column < columnCount(); ++column) {
        std::string name = m_cursor->columnName(column);
        columns.flags.push_back(std::find(flagColumns.begin(), flagColumns.end(), name) != flagColumns.end());
        columns.distinct =
            columns.distinct && std::find(columns.names.begin(), columns.names.end(), name) == columns.names.end();
        columns.names.push_back(std::move(name));
    }
    return columns;
}

Json Statement::value(int column, bool isFlag) const
{
    switch (m_cursor->columnType(column)) {
    case ColumnType::Null:
        // A flag column turns NULL into false and an integer into true or false; other columns
        // keep JSON null and the number.
        return isFlag ? Json(false) : Json(nullptr);
    case ColumnType::Integer:
        return isFlag ? Json(integer(column) != 0) : Json(integer(column));
    case ColumnType::Boolean:
        return integer(column) != 0;
    case ColumnType::Real:
        return real(column);
    case ColumnType::Text:
        return text(column);
    case ColumnType::Blob:
        return blob(column);
    }
    // Reached only for a column type outside the cases above.
    return nullptr;
}

Json Statement::rowJson(std::span<const std::string_view> flagColumns) const
{
    return currentRow(resultColumns(flagColumns));
}

Json Statement::currentRow(const ResultColumns &columns) const
{
    Json row = Json::object();
    auto &members = row.get_ref<Json::object_t &>();
    members.reserve(columns.names.size());
    for (std::size_t at = 0; at < columns.names.size(); ++at) {
        const int column = static_cast<int>(at);
        // With distinct names, the members are appended in column order. Otherwise operator[] is
        // used, so a later column of the same name overwrites the earlier one.
        if (columns.distinct)
            members.emplace_back(columns.names[at], value(column, columns.flags[at]));
        else
            row[columns.names[at]] = value(column, columns.flags[at]);
    }
    return row;
}

Json Statement::rowsJson(std::span<const std::string_view> flagColumns)
{
    Json rows = Json::array();
    // An empty result gives [] without reading the column names.
    if (!step())
        return rows;
    // Names and flags are the same for every row: looked up once, not once per value.
    const ResultColumns columns = resultColumns(flagColumns);
    do {
        rows.push_back(currentRow(columns));
    } while (step());
    return rows;
}

Transaction::Transaction(Database &db) : m_db(db)
{
    // Begins a write transaction on construction; the Snapshot overload below begins a read
    // snapshot instead.
    m_db.beginWrite();
}

Transaction::Transaction(Database &db, Snapshot) : m_db(db)
{
    m_db.beginSnapshot();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    // If commit throws, m_done stays false and the destructor tries a rollback.
    m_db.commit();
    m_done = true;
}
