#pragma once

#include "common/json.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

class Database;
class FileStore;
class RecordTable;

// Files written for the demo; removed again if the transaction does not commit.
class StoredFiles {
public:
    explicit StoredFiles(FileStore &files) : m_files(files) {}
    ~StoredFiles();
    StoredFiles(const StoredFiles &) = delete;
    StoredFiles &operator=(const StoredFiles &) = delete;

    std::string store(const std::string &bytes);
    void keep() { m_kept = true; }

private:
    FileStore &m_files;
    std::vector<std::string> m_keys;
    bool m_kept = false;
};

// The day the demo is made, from which the registers' recent dates are counted.
class DemoCalendar {
public:
    DemoCalendar();

    [[nodiscard]] int year() const { return m_today.tm_year + 1900; }
    // The date `days` after today (before it when negative).
    [[nodiscard]] std::string fromToday(int days) const;
    // A date of this year (or of another, `yearOffset` years away).
    [[nodiscard]] std::string ofYear(int month, int day, int yearOffset = 0) const;

private:
    std::tm m_today{};
};

// Inserts the demo's rows (demo_data.json) for one subscriber, list by list, each list in its
// order, then its signature and stamp. A row names another by that row's "key", and a value of a
// row may be written as:
//   {"ref": KEY}                            the id of the row with that key
//   {"yearOffset": N}                       the year the demo is made, plus N
//   {"month": M, "day": D, "yearOffset": N} that day of that year (N defaults to 0)
//   {"daysFromToday": N, "notBefore": DAY}  N days from today, or DAY when that is later
// Contracts, PVs and letters list their modules ("modules") as positions in their catalogue.
class DemoBuilder {
public:
    DemoBuilder(Database &db, std::int64_t abonatId, const Json &data, const DemoCalendar &calendar);

    void build(StoredFiles &files);

private:
    // A date form of the data as "yyyy-MM-dd".
    [[nodiscard]] std::string date(const Json &form) const;
    // A value of the data as it is inserted: references and dates resolved.
    [[nodiscard]] Json resolved(const Json &value) const;
    // Inserts the rows of one list of the data.
    void addRows(const char *list, const RecordTable &records);
    // Inserts the registers' rows of one list, each with the modules of `catalogue` it lists,
    // linked through linkTable.idColumn.
    void addDocuments(const char *list, const RecordTable &records, const std::vector<std::int64_t> &catalogue,
                      const std::string &linkTable, const std::string &idColumn);
    std::int64_t addRow(const RecordTable &records, const Json &row);
    std::vector<std::int64_t> addModules(const char *catalogue, const RecordTable &records);
    void attach(const std::string &linkTable, const std::string &idColumn, std::int64_t documentId,
                const std::vector<std::int64_t> &modules);
    // What a personal template or document says about its file and where it comes from.
    struct DemoFile {
        Json templateGlobalId;
        Json templateName;
        std::string tip;
        std::string fileName;
        std::string bytes;
    };
    [[nodiscard]] DemoFile fileOf(const Json &entry) const;
    void addGlobalTemplates(StoredFiles &files);
    void addPersonalTemplates(StoredFiles &files);
    void addPersonalDocuments(StoredFiles &files);
    void saveContent();
    void addSignatureAndStamp();

    Database &m_db;
    std::int64_t m_abonat;
    const Json &m_data;
    const DemoCalendar &m_calendar;

    std::map<std::string, std::int64_t, std::less<>> m_ids; // of the rows with a "key"
    std::vector<std::int64_t> m_contractModules, m_pvModules, m_letterModules;
    std::vector<std::int64_t> m_globalTemplates;
};
