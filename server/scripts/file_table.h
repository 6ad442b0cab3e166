#pragma once

#include "http/request_context.h"
#include "records/fields.h"
#include "storage/database.h"
#include "storage/file_store.h"
#include "storage/storage_quota.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Storage;

struct UploadedFile {
    std::string name;
    std::string bytes;
};

// The file of a request body: `fisier_nume` and `fisier_base64` travel together or not at all.
// Without them: nothing, or a refusal when the file is `required`.
std::optional<UploadedFile> readUploadedFile(const RequestContext &request, bool required);

// What a row says about its stored file.
struct StoredFile {
    std::string key;
    std::string name;
    std::int64_t size = 0;
};

// A row's file, opened while the row was read: a replacement committed afterwards cannot take
// it away before it is read.
struct OpenedFile {
    std::string name;
    std::int64_t size = 0;
    std::unique_ptr<FileContent> content; // nothing when the row has no file
};

// Work of a script on the table's database, done under the same lock as the step it is given to
// and, for the steps that write, inside the same transaction: a last check or a counter.
using RowStep = std::function<void(Database &db)>;

// A table whose rows each point at one stored file (the fisier_* columns): personal documents,
// the global template library and personal templates. The steps below keep row and file in
// step: a new file is written before its row is committed and dropped if the row fails; a
// replaced or deleted file is removed only once no committed row names it. A file on a
// subscriber's rows must fit the subscriber's quota. Table names are fixed here in the code; only
// values travel as SQL parameters.
struct FileTable {
    std::string_view table;
    // Rows belong to one subscriber (abonat_id) and every step is limited to the caller's rows;
    // otherwise every subscriber reaches every row.
    bool subscriberRows = true;
    std::string_view notFound;
    // The answer to a download of a row that has no file; empty where every row has one.
    std::string_view withoutFile = {};

    // The named columns of the row, the statement standing on it; throws ApiError (404, notFound)
    // when the row is missing or not the caller's.
    [[nodiscard]] Statement readRow(Database &db, const RequestContext &request, std::int64_t id,
                                    std::string_view columns) const;
    // The row's file; throws as readRow.
    [[nodiscard]] StoredFile find(Database &db, const RequestContext &request, std::int64_t id) const;
    // The row's file, opened in the same snapshot as the row (so outside any transaction); throws
    // as readRow, and ApiError (404) when the file is missing.
    [[nodiscard]] OpenedFile open(Database &db, const FileStore &files, const RequestContext &request,
                                  std::int64_t id) const;

    // Inserts a row of `values` with the uploaded file, or with a copy of a file that another row
    // keeps; `check` runs inside the write transaction just before the insertion. Answers the id.
    std::int64_t insert(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                        std::vector<ColumnValue> values, const UploadedFile &upload) const;
    std::int64_t insert(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                        std::vector<ColumnValue> values, OpenedFile &source, const RowStep &check = {}) const;

    // Changes `values` of the row and, when a file comes, puts it in place of the old one.
    void update(Storage &storage, const StorageQuota &quota, const RequestContext &request, std::int64_t id,
                std::vector<ColumnValue> values, const std::optional<UploadedFile> &upload) const;

    // Deletes the row, then its file; `check` may refuse inside the write transaction.
    void remove(Storage &storage, const RequestContext &request, std::int64_t id, const RowStep &check = {}) const;

    // The row's file as a download; `alongside` runs under the same lock as the lookup.
    [[nodiscard]] Reply download(Storage &storage, const RequestContext &request, std::int64_t id,
                                 const RowStep &alongside = {}) const;

private:
    class PendingFile;

    std::int64_t insertWith(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                            std::vector<ColumnValue> values, PendingFile &file, const RowStep &check) const;
    // The quota's check of a file of `adding` bytes in place of `replacing` bytes; rows of no
    // subscriber are not counted.
    void admit(Database &db, const StorageQuota &quota, const RequestContext &request, std::int64_t adding,
               std::int64_t replacing) const;
    // The same check before the bytes are stored, so that a refused file never reaches the store;
    // `replacedRow` names the row whose file the new one replaces. The check is made again when
    // the row is written: another upload of the subscriber may have passed it meanwhile.
    void admitBeforeStoring(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                            std::int64_t adding, std::optional<std::int64_t> replacedRow) const;
    // The WHERE condition naming one row (and its owner) and its parameters.
    [[nodiscard]] std::string rowCondition() const;
    [[nodiscard]] std::vector<SqlValue> rowArguments(const RequestContext &request, std::int64_t id) const;
    // `head` (SELECT … FROM table, DELETE FROM table) limited to the one row, its parameters bound.
    [[nodiscard]] Statement rowStatement(Database &db, const std::string &head, const RequestContext &request,
                                         std::int64_t id) const;
};
