#include "database.h"

#include <algorithm>
#include <stdexcept>

void Statement::run()
{
    while (step()) {}
}

std::int64_t Statement::insertedId()
{
    if (!step())
        throw std::logic_error("INSERT … RETURNING id answered no row");
    const std::int64_t id = integer(0);
    run();
    return id;
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

Json Statement::rowJson(std::span<const std::string_view> flagColumns) const
{
    Json row = Json::object();
    for (int column = 0; column < columnCount(); ++column) {
        const std::string name = m_cursor->columnName(column);
        const bool isFlag = std::find(flagColumns.begin(), flagColumns.end(), name) != flagColumns.end();
        switch (m_cursor->columnType(column)) {
        case ColumnType::Null:
            row[name] = isFlag ? Json(false) : Json(nullptr);
            break;
        case ColumnType::Integer:
            row[name] = isFlag ? Json(integer(column) != 0) : Json(integer(column));
            break;
        case ColumnType::Boolean:
            row[name] = integer(column) != 0;
            break;
        case ColumnType::Real:
            row[name] = real(column);
            break;
        case ColumnType::Text:
            row[name] = text(column);
            break;
        case ColumnType::Blob:
            row[name] = blob(column);
            break;
        }
    }
    return row;
}

Transaction::Transaction(Database &db) : m_db(db)
{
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
    m_db.commit();
    m_done = true;
}
