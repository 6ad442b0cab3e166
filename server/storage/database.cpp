/*
 * Gives Statement its row-running helpers and its JSON output, Transaction its begin, commit and
 * rollback over its lifetime, and Database the bookkeeping of group commit. Rows become JSON by
 * first building a RowLayout from the column names, then appending each row's values as text
 * through that layout, so rowsJson builds no Json value per row. Transaction::commit counts a
 * commit only after the backend's commit succeeds. awaitDurable compares that count with the
 * durable one under the same mutex: one caller flushes for every commit counted so far, and the
 * others wait on the condition variable.
 */
#include "storage/database.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

void Statement::run()
{
    // Steps until the cursor reports no more rows, so any rows the statement yields are read and
    // dropped.
    while (step()) {}
}

std::int64_t Statement::insertedId()
{
    // The id comes from the first row, so a statement that answers no row is treated as a logic
    // error, not as id 0.
    if (!step())
        throw std::logic_error("INSERT … RETURNING id answered no row");
    const std::int64_t id = integer(0);
    // Steps through whatever is left after the id is read, so the statement runs to its end before
    // the id is answered.
    run();
    return id;
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

// How a result's rows are written: one member per distinct column name, in the order the names
// first appear. A name given twice holds the last of its columns' values, as assigning a member
// twice does; columns named as flags hold 0/1 and are written as booleans.
struct Statement::RowLayout {
    struct Member {
        std::string prefix; // the separator and the quoted name: `,"name":`
        int column = 0;
        bool isFlag = false;
    };
    std::vector<Member> members;
};

Statement::RowLayout Statement::rowLayout(std::span<const std::string_view> flagColumns) const
{
    RowLayout layout;
    std::vector<std::string> names;
    // Example: columns id, name, id give two members: "id" reading column 2, because the later
    // column overwrites, and ,"name" reading column 1; id stays first.
    for (int column = 0; column < columnCount(); ++column) {
        std::string name = m_cursor->columnName(column);
        const auto earlier = std::find(names.begin(), names.end(), name);
        if (earlier != names.end()) {
            // The index into names is also the index into members, because both vectors are pushed
            // together.
            layout.members[static_cast<std::size_t>(earlier - names.begin())].column = column;
            continue;
        }
        RowLayout::Member member;
        // Only the first member has no leading comma, so appendRow joins prefixes and values with
        // no separators of its own.
        member.prefix = names.empty() ? "" : ",";
        appendJsonString(member.prefix, name);
        member.prefix += ':';
        member.column = column;
        // A flag is matched by the exact column name, and it is decided by the first column that
        // carries that name.
        member.isFlag = std::find(flagColumns.begin(), flagColumns.end(), name) != flagColumns.end();
        layout.members.push_back(std::move(member));
        names.push_back(std::move(name));
    }
    return layout;
}

void Statement::appendValue(std::string &out, int column, bool isFlag) const
{
    const auto appendBoolean = [&out](bool value) { out += value ? "true" : "false"; };
    switch (m_cursor->columnType(column)) {
    case ColumnType::Null:
        // A NULL in a flag column is written as false.
        out += isFlag ? "false" : "null";
        return;
    case ColumnType::Integer:
        if (isFlag) {
            appendBoolean(integer(column) != 0);
        } else {
            // 24 characters hold any int64 in decimal: the widest, -9223372036854775808, is 20
            // characters, so to_chars always fits.
            std::array<char, 24> digits{};
            const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), integer(column));
            out.append(digits.data(), written.ptr);
        }
        return;
    case ColumnType::Boolean:
        appendBoolean(integer(column) != 0);
        return;
    case ColumnType::Real:
        // The library's shortest round-trip form, "2.0" included.
        out += dumpJson(Json(real(column)));
        return;
    case ColumnType::Text:
        appendJsonString(out, text(column));
        return;
    case ColumnType::Blob:
        // Blob bytes go out through the same string writer as text.
        appendJsonString(out, blob(column));
        return;
    }
    // Reached only for a ColumnType outside the listed cases, because each case returns.
    out += "null";
}

void Statement::appendRow(std::string &out, const RowLayout &layout) const
{
    out += '{';
    for (const RowLayout::Member &member : layout.members) {
        out += member.prefix;
        appendValue(out, member.column, member.isFlag);
    }
    out += '}';
}

Json Statement::rowJson(std::span<const std::string_view> flagColumns) const
{
    std::string row;
    appendRow(row, rowLayout(flagColumns));
    // Writes the same text that rowsJson writes for a row, then parses it, so a single row and the
    // rows of an array agree.
    return Json::parse(row);
}

JsonText Statement::rowsJson(std::span<const std::string_view> flagColumns)
{
    JsonText rows{"["};
    // With no rows the answer is "[]", and no column names are looked up.
    if (step()) {
        // Names and flags are the same for every row: looked up once, not once per value.
        const RowLayout layout = rowLayout(flagColumns);
        appendRow(rows.text, layout);
        while (step()) {
            rows.text += ',';
            appendRow(rows.text, layout);
        }
    }
    rows.text += ']';
    return rows;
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
    // Runs when the transaction ends without a commit, for example after an exception; rollback is
    // noexcept, so the destructor cannot throw.
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    // Set only after the backend's commit returns: when commit throws, the destructor still rolls
    // back.
    m_done = true;
    // Counted after the commit, so only commits that succeeded get numbers.
    m_db.committed();
}

void Database::committed()
{
    std::lock_guard lock(m_flushMutex);
    // Each commit takes the next number, so commitsWritten answers the number of the latest one.
    ++m_written;
}

std::uint64_t Database::commitsWritten()
{
    std::lock_guard lock(m_flushMutex);
    return m_written;
}

void Database::awaitDurable(std::uint64_t commit) noexcept
{
    std::unique_lock lock(m_flushMutex);
    // This is a loop because a finished flush covers only the commits written when it started; a
    // commit written during that flush needs the next flush.
    while (m_durable < commit) {
        // Another caller is flushing: wait for it to finish, then check again.
        if (m_flushing) {
            m_flushed.wait(lock);
            continue;
        }
        // This caller flushes for every commit written until now.
        m_flushing = true;
        // Example: m_written is 7 here and this caller waits for 5; the flush covers commits up to
        // 7, so callers waiting on 6 and 7 return without flushing.
        const std::uint64_t covered = m_written;
        // The lock is let go during the flush, so commits keep being counted and other callers can
        // queue up.
        lock.unlock();
        try {
            flushCommits();
        } catch (const std::exception &error) {
            std::fprintf(stderr,
                         "scrivela-server: discul nu a primit scrierile confirmate (%s); serverul se "
                         "oprește pentru a nu pierde date.\n",
                         error.what());
            // Ends the process here, because awaitDurable is noexcept and its callers answer only
            // after it returns.
            std::abort();
        }
        lock.lock();
        m_flushing = false;
        // max keeps the durable count from moving backwards.
        m_durable = std::max(m_durable, covered);
        // Wakes every waiter; each rechecks its own number and either returns or starts the next
        // flush.
        m_flushed.notify_all();
    }
}
