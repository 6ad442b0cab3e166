/*
 * Serves the HTTP actions for three kinds of file-backed rows: a subscriber's own documents, a
 * shared global template library, and a subscriber's personal templates. Each handler parses the
 * body fields and decodes any base64 upload first. It then writes the bytes to the file store
 * before taking the storage lock, and inserts or updates the row inside a transaction. PendingFile
 * links these steps: a stored or copied file is removed again unless keep() runs after commit, and
 * a replaced or deleted row's old file is removed only once the commit has gone through.
 * Subscriber rows are looked up together with their abonat_id, so another subscriber's row reads
 * as not found.
 */
#include "api_error.h"
#include "record_table.h"
#include "records.h"
#include "router.h"
#include "scripts.h"
#include "secrets.h"
#include "storage.h"
#include "text.h"

#include <memory>
#include <string>

namespace {

// Holds an upload after its name passed isSafeFileName and its base64 text was decoded; bytes is
// the raw content, and its size() becomes fisier_dimensiune.
struct UploadedFile {
    std::string name;
    std::string bytes;
};

// The file of a request body: `fisier_nume` and `fisier_base64` travel together or not at all.
std::optional<UploadedFile> readUploadedFile(const RequestContext &request, bool required)
{
    // The encoded field is read with no length limit here; its size is checked against the decoded
    // maximum below, before any decoding work.
    const auto name = request.optionalBodyText("fisier_nume", 1000);
    const auto encoded = request.optionalBodyText("fisier_base64", std::string::npos);
    // Both fields absent is the only case that returns empty; with required set, as in upload and
    // uploadBlob, it becomes a bad request instead.
    if (!name && !encoded) {
        if (required)
            throw ApiError::badRequest("Lipsește fișierul (câmpurile „fisier_nume” și „fisier_base64”).");
        return std::nullopt;
    }
    // Exactly one of the two fields present is always an error, whatever required says.
    if (!name || !encoded)
        throw ApiError::badRequest("Fișierul se trimite cu ambele câmpuri, „fisier_nume” și „fisier_base64”.");
    if (!isSafeFileName(*name))
        throw ApiError::badRequest("Numele fișierului nu este valid: fără căi (/ sau \\), fără caractere de control, "
                                   "cel mult 200 de caractere.");
    // Bounds the text by the longest padded base64 that maxFileBytes bytes can produce: every 3
    // bytes, rounded up, become 4 characters. With maxFileBytes = 4, (4 + 2) / 3 * 4 = 8, the
    // padded length of 4 bytes.
    if (encoded->size() > (maxFileBytes + 2) / 3 * 4)
        throw ApiError::tooLarge("Fișierul depășește dimensiunea maximă de 15 MB.");
    // Malformed base64 yields an empty optional, which turns into a bad request rather than a
    // stored file.
    auto bytes = base64Decode(*encoded);
    if (!bytes)
        throw ApiError::badRequest("Câmpul „fisier_base64” nu conține base64 valid.");
    return UploadedFile{*name, std::move(*bytes)};
}

// A file written to the store for a row that is not committed yet: removed again unless the
// row made it.
class PendingFile {
public:
    // Takes the key the store just returned and starts as not kept, so any exit before keep()
    // deletes the file.
    PendingFile(FileStore &files, std::string key) : m_files(files), m_key(std::move(key)) {}
    // Runs on every exit path, including exceptions from insertRow, updateRow or commit, so a
    // failed request does not leave an unreferenced file in the store.
    ~PendingFile()
    {
        if (!m_kept)
            m_files.remove(m_key);
    }
    // Copying is deleted so one object owns the key and removes it at most once; the update
    // handlers hold it in std::optional and build it in place with emplace.
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    [[nodiscard]] const std::string &key() const { return m_key; }
    // Call only after the transaction that writes the key into a row has committed; before that, a
    // failed commit would leave the file behind.
    void keep() { m_kept = true; }

private:
    FileStore &m_files;
    std::string m_key;
    bool m_kept = false;
};

// Builds the four file columns that every insert and file replacement writes together; the MIME
// type is derived from the file name, not the content.
std::vector<ColumnValue> fileColumns(const std::string &name, std::size_t size, const std::string &key)
{
    return {{"fisier_nume", name},
            {"fisier_mime", mimeTypeForFileName(name)},
            {"fisier_dimensiune", static_cast<std::int64_t>(size)},
            {"fisier_cheie", key}};
}

// Moves the elements of more onto the end of values in order, so file columns follow the parsed
// field columns.
void append(std::vector<ColumnValue> &values, std::vector<ColumnValue> more)
{
    values.insert(values.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// What a row says about its stored file.
struct StoredFile {
    // Empty when fisier_cheie is NULL; the personal-template paths test empty() to spot rows
    // without a file.
    std::string key;
    std::string name;
    std::int64_t size = 0;
};

// Reads one row's file columns by id. When abonatId is given it also filters by abonat_id, so a
// row of another subscriber yields nullopt just like a missing id. The table name is spliced into
// the SQL text, and every caller here passes a fixed literal.
std::optional<StoredFile> storedFileOf(Database &db, std::string_view table, std::int64_t id, std::optional<std::int64_t> abonatId)
{
    Statement statement = db.prepare("SELECT fisier_cheie, fisier_nume, fisier_dimensiune FROM " + std::string(table) +
                                     " WHERE id = ?" + (abonatId ? " AND abonat_id = ?" : ""));
    statement.bind(1, id);
    if (abonatId)
        statement.bind(2, *abonatId);
    if (!statement.step())
        return std::nullopt;
    // NULL key and name become empty strings; size is read as an integer.
    return StoredFile{statement.optionalText(0).value_or(""), statement.optionalText(1).value_or(""), statement.integer(2)};
}

// Reads the whole stored content for the key and sends it under the stored name, with a MIME type
// again derived from that name.
Reply downloadReply(FileStore &files, const StoredFile &file)
{
    return Reply::download({files.read(file.key), mimeTypeForFileName(file.name), file.name});
}

// Search condition over folded texts: every column is compared without case or diacritics.
std::string searchCondition(std::initializer_list<std::string_view> columns, int parameter)
{
    // Example: columns {"titlu", "observatii"} with parameter 3 give "(instr(fold(titlu), ?3) > 0
    // OR instr(fold(observatii), ?3) > 0)". Every column reuses the one numbered parameter, so the
    // search text is bound once; callers bind it through foldForSearch so both sides are in folded
    // form.
    std::string condition;
    for (std::string_view column : columns)
        condition += (condition.empty() ? "" : " OR ") + std::string("instr(fold(") + std::string(column) + "), ?" +
                     std::to_string(parameter) + ") > 0";
    return "(" + condition + ")";
}

std::string isoDateParameter(const RequestContext &request, const std::string &name)
{
    // An absent parameter returns an empty string, which callers read as no filter; a present
    // value failing isIsoDate stops the request, so only checked dates reach the SQL.
    const auto value = request.query(name);
    if (value && !isIsoDate(*value))
        throw ApiError::badRequest("Parametrul „" + name + "” trebuie să fie o dată în formatul AAAA-LL-ZZ.");
    return value.value_or("");
}

// The values accepted for status; remove refuses to delete a document whose status is "finalizat".
const std::vector<std::string_view> documentStatuses{"draft", "finalizat"};

// ---------------------------------------------------------------------------------------------
// documente_mele.php: the subscriber's own documents, each one stored file.

class PersonalDocumentsScript {
public:
    // Keeps a reference only, so the backend must outlive this script object.
    explicit PersonalDocumentsScript(Backend &backend) : m_backend(backend) {}

    Reply list(RequestContext &request);
    Reply upload(RequestContext &request);
    Reply update(RequestContext &request);
    Reply remove(RequestContext &request);
    Reply duplicate(RequestContext &request);
    Reply createFromGlobalTemplate(RequestContext &request);
    Reply createFromPersonalTemplate(RequestContext &request);
    Reply uploadBlob(RequestContext &request);
    Reply download(RequestContext &request);

private:
    static const std::vector<FieldRule> &fields();
    // Inserts a document whose file is a fresh copy of `source`.
    Reply createCopy(RequestContext &request, const StoredFile &source, std::vector<ColumnValue> values,
                     const std::string &message);
    StoredFile ownedFile(Database &db, const RequestContext &request, std::int64_t id) const;

    // Gives storage.lock() for database access and storage.files() for the file store.
    Backend &m_backend;
};

const std::vector<FieldRule> &PersonalDocumentsScript::fields()
{
    // A function-local static, built on the first call and reused by every later request.
    static const std::vector<FieldRule> fields{
        {.key = "tip", .fallback = std::string("alt_document"), .vocabulary = documentTypes()},
        {.key = "titlu", .required = true, .notBlank = true},
        {.key = "numar_document", .maxLength = 100},
        {.key = "data_document", .kind = FieldKind::Date},
        {.key = "observatii", .maxLength = longText},
        {.key = "status", .fallback = std::string("draft"), .vocabulary = documentStatuses},
    };
    return fields;
}

// Serves both as the file lookup and as the ownership check; each mutating action calls it inside
// its transaction, so a foreign or missing id stops with not found before anything changes.
StoredFile PersonalDocumentsScript::ownedFile(Database &db, const RequestContext &request, std::int64_t id) const
{
    auto file = storedFileOf(db, "documente_mele", id, request.abonatId());
    if (!file)
        throw ApiError::notFound("Documentul nu a fost găsit.");
    return *file;
}

Reply PersonalDocumentsScript::list(RequestContext &request)
{
    // Starts as the always-true "1", so each optional filter can be appended with " AND " without
    // tracking whether it is the first.
    std::string condition = "1";
    // ?1 is always the subscriber id used in the base WHERE. Each filter pushes its value and
    // names it by the new vector size, so with tip and q both present, tip binds ?2 and the search
    // text binds ?3.
    std::vector<SqlValue> arguments{request.abonatId()};
    if (const auto tip = request.query("tip")) {
        arguments.push_back(*tip);
        condition += " AND tip = ?" + std::to_string(arguments.size());
    }
    if (const auto text = request.query("q")) {
        arguments.push_back(foldForSearch(*text));
        condition += " AND " + searchCondition({"titlu", "numar_document", "observatii", "fisier_nume", "template_denumire"},
                                               static_cast<int>(arguments.size()));
    }
    // A document without a date of its own counts by the day it was created.
    const std::string documentDay = "COALESCE(data_document, date(created_at))";
    // Both date bounds are inclusive and compare as text, which orders correctly for YYYY-MM-DD
    // values such as those date(created_at) returns.
    if (const std::string start = isoDateParameter(request, "data_start"); !start.empty()) {
        arguments.push_back(start);
        condition += " AND " + documentDay + " >= ?" + std::to_string(arguments.size());
    }
    if (const std::string end = isoDateParameter(request, "data_end"); !end.empty()) {
        arguments.push_back(end);
        condition += " AND " + documentDay + " <= ?" + std::to_string(arguments.size());
    }

    // The storage lock is held until the statement has been stepped to the end.
    auto access = m_backend.storage.lock();
    // Sorts newest day first with id breaking ties, using the same fallback day expression as the
    // date filters so sorting and filtering agree.
    Statement statement = access.db().prepare(
        "SELECT id, abonat_id, template_global_id, template_denumire, tip, titlu, numar_document, data_document, fisier_nume, "
        "fisier_mime, fisier_dimensiune, observatii, status, created_at, updated_at FROM documente_mele "
        "WHERE abonat_id = ?1 AND " + condition + " ORDER BY " + documentDay + " DESC, id DESC");
    // Vector position i binds placeholder ?(i+1), matching the numbers given while the condition
    // was built.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, arguments[i]);
    Json rows = Json::array();
    while (statement.step())
        rows.push_back(statement.rowJson());
    return Reply::ok("", std::move(rows));
}

Reply PersonalDocumentsScript::upload(RequestContext &request)
{
    // Fields are parsed and the file decoded before anything is stored, so a bad request leaves
    // neither a file nor a row.
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    const auto file = readUploadedFile(request, true);
    // The bytes are written before the lock is taken; if the insert or commit throws, stored is
    // destroyed without keep() and the file is removed.
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
    // abonat_id always comes from the request context, never from the body, and goes first in the
    // column list.
    values.insert(values.begin(), ColumnValue{"abonat_id", request.abonatId()});
    append(values, fileColumns(file->name, file->bytes.size(), stored.key()));

    auto access = m_backend.storage.lock();
    Transaction transaction(access.db());
    const std::int64_t id = insertRow(access.db(), "documente_mele", values);
    transaction.commit();
    // Marked kept only after commit, so the file survives exactly when the row naming it was
    // committed.
    stored.keep();
    return Reply::created("Document încărcat", id);
}

Reply PersonalDocumentsScript::update(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    auto values = parseFields(request.body(), fields(), ParseMode::Change);
    // The file is optional here; without one, only the parsed fields change and the row keeps its
    // current file.
    const auto file = readUploadedFile(request, false);
    std::optional<PendingFile> stored;
    if (file) {
        // Stored before the transaction; stored stays empty when no file was sent, so the cleanup
        // branch after commit does nothing.
        stored.emplace(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
        append(values, fileColumns(file->name, file->bytes.size(), stored->key()));
    }

    std::string replacedKey;
    {
        auto access = m_backend.storage.lock();
        Transaction transaction(access.db());
        // The current key is read in the same transaction as the update, so it is the key being
        // replaced; ownedFile also stops the update for ids the subscriber does not own.
        replacedKey = ownedFile(access.db(), request, id).key;
        updateRow(access.db(), "documente_mele", values, "id = ? AND abonat_id = ?", {id, request.abonatId()});
        transaction.commit();
    }
    // The old file is deleted only after commit and only when a new one replaced it; if the update
    // threw, stored's destructor deletes the new file and the old one stays referenced.
    if (stored) {
        stored->keep();
        m_backend.storage.files().remove(replacedKey);
    }
    return Reply::ok("Document actualizat", Json{{"id", id}});
}

Reply PersonalDocumentsScript::remove(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    std::string key;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        Transaction transaction(db);
        key = ownedFile(db, request, id).key;
        Statement status = db.prepare("SELECT status FROM documente_mele WHERE id = ?");
        status.bindAll(id);
        // The row exists here because ownedFile found it inside this same transaction.
        status.step();
        // The conflict is thrown before the delete and before commit, so both the row and its file
        // stay.
        if (status.text(0) == "finalizat")
            throw ApiError::conflict("Documentul este finalizat și nu poate fi șters. Marchează-l ca Draft întâi.");
        db.prepare("DELETE FROM documente_mele WHERE id = ? AND abonat_id = ?").bindAll(id, request.abonatId()).run();
        transaction.commit();
    }
    // The file is removed only after the row's deletion committed; a failed delete throws earlier
    // and never reaches this line.
    m_backend.storage.files().remove(key);
    return Reply::ok("Document șters");
}

Reply PersonalDocumentsScript::createCopy(RequestContext &request, const StoredFile &source, std::vector<ColumnValue> values,
                                          const std::string &message)
{
    // Copies the source file under a new key instead of sharing it, so each row names its own file
    // and can remove it independently.
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().copy(source.key));
    values.insert(values.begin(), ColumnValue{"abonat_id", request.abonatId()});
    // The source's name and size are reused for the copy; the size is cast back from its int64
    // column value.
    append(values, fileColumns(source.name, static_cast<std::size_t>(source.size), stored.key()));

    auto access = m_backend.storage.lock();
    Transaction transaction(access.db());
    const std::int64_t id = insertRow(access.db(), "documente_mele", values);
    transaction.commit();
    stored.keep();
    return Reply::created(message, id);
}

Reply PersonalDocumentsScript::duplicate(RequestContext &request)
{
    const std::int64_t sourceId = request.bodyId("id");
    // The descriptive fields come from the request, not from the source row; only the file and the
    // template link are taken from the source.
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    StoredFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        source = ownedFile(db, request, sourceId);
        // The copy stays tied to the template its source was made from.
        Statement origin = db.prepare("SELECT template_global_id, template_denumire FROM documente_mele WHERE id = ?");
        origin.bindAll(sourceId);
        // The row exists, since ownedFile just found it.
        origin.step();
        // NULL stays NULL, so a duplicate of a document made without a template carries no
        // template link.
        values.push_back({"template_global_id", origin.isNull(0) ? SqlValue(nullptr) : SqlValue(origin.integer(0))});
        values.push_back({"template_denumire", origin.isNull(1) ? SqlValue(nullptr) : SqlValue(origin.text(1))});
    }
    // The lock is released here; createCopy copies the file and then takes the lock again for the
    // insert.
    return createCopy(request, source, std::move(values), "Document duplicat");
}

// The type of a document made from a template is the template's, unless the request names one.
void takeTemplateType(std::vector<ColumnValue> &values, const RequestContext &request, const std::string &templateType)
{
    // A tip present and non-null in the body wins; otherwise the value parseFields placed in the
    // tip column is overwritten with templateType.
    if (request.has("tip") && !request.body()["tip"].is_null())
        return;
    // If values holds no tip column, nothing is changed.
    for (ColumnValue &value : values)
        if (value.column == "tip")
            value.value = templateType;
}

Reply PersonalDocumentsScript::createFromGlobalTemplate(RequestContext &request)
{
    const std::int64_t templateId = request.bodyId("template_global_id");
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    StoredFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        // The template's categorie becomes the document's tip, and its denumire is recorded as
        // template_denumire.
        Statement statement = db.prepare("SELECT categorie, denumire FROM templates_global WHERE id = ?");
        statement.bindAll(templateId);
        if (!statement.step())
            throw ApiError::notFound("Template-ul nu a fost găsit.");
        takeTemplateType(values, request, statement.text(0));
        values.push_back({"template_global_id", templateId});
        values.push_back({"template_denumire", statement.text(1)});
        // Global templates are read by id alone, with no subscriber filter, since the library is
        // shared.
        source = *storedFileOf(db, "templates_global", templateId, std::nullopt);
    }
    return createCopy(request, source, std::move(values), "Document creat din template");
}

Reply PersonalDocumentsScript::createFromPersonalTemplate(RequestContext &request)
{
    const std::int64_t templateId = request.bodyId("template_personal_id");
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    StoredFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        // Filtered by the subscriber, so another subscriber's template reads as not found.
        Statement statement = db.prepare("SELECT tip, denumire FROM templateuri WHERE id = ? AND abonat_id = ?");
        statement.bindAll(templateId, request.abonatId());
        if (!statement.step())
            throw ApiError::notFound("Template-ul nu a fost găsit.");
        takeTemplateType(values, request, statement.text(0));
        // Only the template's name is recorded; a document made from a personal template gets no
        // template_global_id.
        values.push_back({"template_denumire", statement.text(1)});
        source = *storedFileOf(db, "templateuri", templateId, request.abonatId());
    }
    // An empty key means the template row has no file to copy, so the request stops with a
    // conflict before createCopy runs.
    if (source.key.empty())
        throw ApiError::conflict("Template-ul nu are un fișier din care să se creeze documentul.");
    return createCopy(request, source, std::move(values), "Document creat din template");
}

Reply PersonalDocumentsScript::uploadBlob(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    // Replaces only the file of an existing document, following the same order as update: new file
    // stored first, old file deleted after commit.
    const auto file = readUploadedFile(request, true);
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
    std::string replacedKey;
    {
        auto access = m_backend.storage.lock();
        Transaction transaction(access.db());
        replacedKey = ownedFile(access.db(), request, id).key;
        // The file columns are the only values written, so the document's other fields stay as
        // they are.
        updateRow(access.db(), "documente_mele", fileColumns(file->name, file->bytes.size(), stored.key()),
                  "id = ? AND abonat_id = ?", {id, request.abonatId()});
        transaction.commit();
    }
    stored.keep();
    m_backend.storage.files().remove(replacedKey);
    return Reply::ok("Fișier salvat", Json{{"id", id}});
}

Reply PersonalDocumentsScript::download(RequestContext &request)
{
    const std::int64_t id = request.queryId("id");
    StoredFile file;
    {
        auto access = m_backend.storage.lock();
        // Only the key and name are read under the lock; the file content is read after the lock
        // is released.
        file = ownedFile(access.db(), request, id);
    }
    return downloadReply(m_backend.storage.files(), file);
}

// ---------------------------------------------------------------------------------------------
// templates_global.php: the library every subscriber reads and only a super administrator
// changes.

class GlobalTemplatesScript {
public:
    explicit GlobalTemplatesScript(Backend &backend) : m_backend(backend) {}

    Reply list(RequestContext &request);
    Reply upload(RequestContext &request);
    Reply update(RequestContext &request);
    Reply remove(RequestContext &request);
    Reply clone(RequestContext &request);
    Reply download(RequestContext &request);

private:
    static const std::vector<FieldRule> &fields();
    // Every route of this script is registered for subscribers, so upload, update and remove call
    // this first; list, clone and download stay open to any subscriber.
    static void requireSuperadmin(const RequestContext &request);
    // Global rows carry no abonat_id, so the lookup is by id alone and a missing id gives not
    // found.
    StoredFile existingFile(Database &db, std::int64_t id) const;

    Backend &m_backend;
};

const std::vector<FieldRule> &GlobalTemplatesScript::fields()
{
    static const std::vector<FieldRule> fields{
        {.key = "categorie", .fallback = std::string("alt_document"), .vocabulary = documentTypes()},
        {.key = "denumire", .required = true, .notBlank = true},
        {.key = "descriere", .maxLength = longText},
        {.key = "sursa_oficiala", .maxLength = 1000},
        {.key = "tags", .maxLength = 1000},
    };
    return fields;
}

void GlobalTemplatesScript::requireSuperadmin(const RequestContext &request)
{
    if (!request.caller().superadmin)
        throw ApiError::forbidden("Doar un super administrator poate modifica biblioteca globală de template-uri.");
}

StoredFile GlobalTemplatesScript::existingFile(Database &db, std::int64_t id) const
{
    auto file = storedFileOf(db, "templates_global", id, std::nullopt);
    if (!file)
        throw ApiError::notFound("Template-ul nu a fost găsit.");
    return *file;
}

Reply GlobalTemplatesScript::list(RequestContext &request)
{
    std::string condition = "1";
    // ?1 is the caller's id even though the WHERE does not filter by it; the EXISTS subquery uses
    // it to compute deja_clonat for this caller.
    std::vector<SqlValue> arguments{request.abonatId()};
    if (const auto categorie = request.query("categorie")) {
        arguments.push_back(*categorie);
        condition += " AND t.categorie = ?" + std::to_string(arguments.size());
    }
    if (const auto text = request.query("q")) {
        arguments.push_back(foldForSearch(*text));
        condition += " AND " + searchCondition({"t.denumire", "t.tags", "t.descriere"}, static_cast<int>(arguments.size()));
    }
    // deja_clonat is passed to rowJson in flags; it holds the 0 or 1 result of EXISTS.
    static constexpr std::string_view flags[] = {"deja_clonat"};
    auto access = m_backend.storage.lock();
    // Sorted by category, then by name regardless of case, with id as the final tie-breaker.
    Statement statement = access.db().prepare(
        "SELECT t.id, t.categorie, t.denumire, t.descriere, t.sursa_oficiala, t.fisier_nume, t.fisier_mime, "
        "t.fisier_dimensiune, t.tags, t.downloads, EXISTS (SELECT 1 FROM templateuri p WHERE p.template_global_id = t.id "
        "AND p.abonat_id = ?1) AS deja_clonat, t.created_at, t.updated_at FROM templates_global t WHERE " + condition +
        " ORDER BY t.categorie, t.denumire COLLATE NOCASE, t.id");
    for (std::size_t i = 0; i < arguments.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, arguments[i]);
    Json rows = Json::array();
    while (statement.step())
        rows.push_back(statement.rowJson(flags));
    return Reply::ok("", std::move(rows));
}

Reply GlobalTemplatesScript::upload(RequestContext &request)
{
    // Checked before parsing or storing, so a refused caller causes no file write.
    requireSuperadmin(request);
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    const auto file = readUploadedFile(request, true);
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
    append(values, fileColumns(file->name, file->bytes.size(), stored.key()));

    auto access = m_backend.storage.lock();
    Transaction transaction(access.db());
    const std::int64_t id = insertRow(access.db(), "templates_global", values);
    transaction.commit();
    stored.keep();
    return Reply::created("Template adăugat", id);
}

Reply GlobalTemplatesScript::update(RequestContext &request)
{
    requireSuperadmin(request);
    const std::int64_t id = request.bodyId("id");
    auto values = parseFields(request.body(), fields(), ParseMode::Change);
    const auto file = readUploadedFile(request, false);
    std::optional<PendingFile> stored;
    if (file) {
        stored.emplace(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
        append(values, fileColumns(file->name, file->bytes.size(), stored->key()));
    }
    std::string replacedKey;
    {
        auto access = m_backend.storage.lock();
        Transaction transaction(access.db());
        replacedKey = existingFile(access.db(), id).key;
        // Unlike the personal scripts, the update is filtered by id alone.
        updateRow(access.db(), "templates_global", values, "id = ?", {id});
        transaction.commit();
    }
    if (stored) {
        stored->keep();
        m_backend.storage.files().remove(replacedKey);
    }
    return Reply::ok("Template actualizat", Json{{"id", id}});
}

Reply GlobalTemplatesScript::remove(RequestContext &request)
{
    requireSuperadmin(request);
    const std::int64_t id = request.bodyId("id");
    std::string key;
    {
        auto access = m_backend.storage.lock();
        Transaction transaction(access.db());
        key = existingFile(access.db(), id).key;
        // Personal copies and documents made from it keep their own files.
        access.db().prepare("DELETE FROM templates_global WHERE id = ?").bindAll(id).run();
        transaction.commit();
    }
    // Removed after commit, as in the other delete handlers.
    m_backend.storage.files().remove(key);
    return Reply::ok("Template șters");
}

Reply GlobalTemplatesScript::clone(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    std::vector<ColumnValue> values;
    StoredFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        // A missing template gives not found before the clone check runs.
        source = existingFile(db, id);
        Statement cloned = db.prepare("SELECT 1 FROM templateuri WHERE template_global_id = ? AND abonat_id = ?");
        cloned.bindAll(id, request.abonatId());
        // This first check runs before any file copy, so an existing clone is refused without
        // copying bytes.
        if (cloned.step())
            throw ApiError::conflict("Template-ul este deja în biblioteca ta.");
        Statement statement = db.prepare("SELECT categorie, denumire, descriere FROM templates_global WHERE id = ?");
        statement.bindAll(id);
        // The row exists, since existingFile just read it.
        statement.step();
        // The template's name fills both template_global_denumire and denumire, and its categorie
        // becomes tip; the subscriber can later edit denumire while the library name stays
        // recorded.
        values = {{"abonat_id", request.abonatId()},
                  {"template_global_id", id},
                  {"template_global_denumire", statement.text(1)},
                  {"tip", statement.text(0)},
                  {"denumire", statement.text(1)},
                  {"descriere", statement.isNull(2) ? SqlValue(nullptr) : SqlValue(statement.text(2))}};
    }
    // The copy is made outside the lock, which is then taken again, so another request may have
    // made the clone in the meantime.
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().copy(source.key));
    append(values, fileColumns(source.name, static_cast<std::size_t>(source.size), stored.key()));

    auto access = m_backend.storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    // Checked again under the write lock: two quick clicks make one copy.
    Statement cloned = db.prepare("SELECT 1 FROM templateuri WHERE template_global_id = ? AND abonat_id = ?");
    cloned.bindAll(id, request.abonatId());
    // A conflict here throws before keep(), so the copy just made is deleted by stored's
    // destructor.
    if (cloned.step())
        throw ApiError::conflict("Template-ul este deja în biblioteca ta.");
    const std::int64_t newId = insertRow(db, "templateuri", values);
    transaction.commit();
    stored.keep();
    return Reply::created("Template adăugat în biblioteca ta", newId);
}

Reply GlobalTemplatesScript::download(RequestContext &request)
{
    const std::int64_t id = request.queryId("id");
    StoredFile file;
    {
        auto access = m_backend.storage.lock();
        file = existingFile(access.db(), id);
        // Every download increments the counter, under the same lock as the lookup.
        access.db().prepare("UPDATE templates_global SET downloads = downloads + 1 WHERE id = ?").bindAll(id).run();
    }
    return downloadReply(m_backend.storage.files(), file);
}

// ---------------------------------------------------------------------------------------------
// templateuri.php: the subscriber's own templates.

class PersonalTemplatesScript {
public:
    explicit PersonalTemplatesScript(Backend &backend) : m_backend(backend) {}

    Reply list(RequestContext &request);
    Reply upload(RequestContext &request);
    Reply update(RequestContext &request);
    Reply remove(RequestContext &request);
    Reply uploadBlob(RequestContext &request);
    Reply download(RequestContext &request);

private:
    static const std::vector<FieldRule> &fields();
    StoredFile ownedFile(Database &db, const RequestContext &request, std::int64_t id) const;

    Backend &m_backend;
};

const std::vector<FieldRule> &PersonalTemplatesScript::fields()
{
    static const std::vector<FieldRule> fields{
        {.key = "tip", .fallback = std::string("alt_document"), .vocabulary = documentTypes()},
        {.key = "denumire", .required = true, .notBlank = true},
        {.key = "descriere", .maxLength = longText},
    };
    return fields;
}

StoredFile PersonalTemplatesScript::ownedFile(Database &db, const RequestContext &request, std::int64_t id) const
{
    // Filtered by the caller's abonat_id, so another subscriber's template reads as not found.
    auto file = storedFileOf(db, "templateuri", id, request.abonatId());
    if (!file)
        throw ApiError::notFound("Template-ul nu a fost găsit.");
    return *file;
}

Reply PersonalTemplatesScript::list(RequestContext &request)
{
    // activ is passed to rowJson in flags.
    static constexpr std::string_view flags[] = {"activ"};
    auto access = m_backend.storage.lock();
    // Lists all of the caller's templates with no filters, by type and then name regardless of
    // case.
    Statement statement = access.db().prepare(
        "SELECT id, abonat_id, template_global_id, template_global_denumire, tip, denumire, descriere, fisier_nume, "
        "fisier_mime, fisier_dimensiune, activ, created_at, updated_at FROM templateuri WHERE abonat_id = ? "
        "ORDER BY tip, denumire COLLATE NOCASE, id");
    statement.bindAll(request.abonatId());
    Json rows = Json::array();
    while (statement.step())
        rows.push_back(statement.rowJson(flags));
    return Reply::ok("", std::move(rows));
}

Reply PersonalTemplatesScript::upload(RequestContext &request)
{
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    const auto file = readUploadedFile(request, true);
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
    values.insert(values.begin(), ColumnValue{"abonat_id", request.abonatId()});
    append(values, fileColumns(file->name, file->bytes.size(), stored.key()));

    auto access = m_backend.storage.lock();
    Transaction transaction(access.db());
    const std::int64_t id = insertRow(access.db(), "templateuri", values);
    transaction.commit();
    stored.keep();
    return Reply::created("Template încărcat", id);
}

Reply PersonalTemplatesScript::update(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    // Only the descriptive fields change here; the file is replaced through uploadBlob.
    const auto values = parseFields(request.body(), fields(), ParseMode::Change);
    auto access = m_backend.storage.lock();
    Transaction transaction(access.db());
    (void)ownedFile(access.db(), request, id);
    // ownedFile above is only a check, so a foreign id stops with not found; the update is also
    // filtered by abonat_id.
    updateRow(access.db(), "templateuri", values, "id = ? AND abonat_id = ?", {id, request.abonatId()});
    transaction.commit();
    return Reply::ok("Template actualizat", Json{{"id", id}});
}

Reply PersonalTemplatesScript::remove(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    std::string key;
    {
        auto access = m_backend.storage.lock();
        Transaction transaction(access.db());
        key = ownedFile(access.db(), request, id).key;
        // No status rule applies to templates; documents made from this template hold their own
        // copied files, so they are unaffected.
        access.db().prepare("DELETE FROM templateuri WHERE id = ? AND abonat_id = ?").bindAll(id, request.abonatId()).run();
        transaction.commit();
    }
    m_backend.storage.files().remove(key);
    return Reply::ok("Template șters");
}

Reply PersonalTemplatesScript::uploadBlob(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    const auto file = readUploadedFile(request, true);
    // Same order as the document uploadBlob: new file stored first, old key removed only after the
    // row points to the new one.
    PendingFile stored(m_backend.storage.files(), m_backend.storage.files().store(file->bytes));
    std::string replacedKey;
    {
        auto access = m_backend.storage.lock();
        Transaction transaction(access.db());
        replacedKey = ownedFile(access.db(), request, id).key;
        updateRow(access.db(), "templateuri", fileColumns(file->name, file->bytes.size(), stored.key()),
                  "id = ? AND abonat_id = ?", {id, request.abonatId()});
        transaction.commit();
    }
    stored.keep();
    m_backend.storage.files().remove(replacedKey);
    return Reply::ok("Fișier salvat", Json{{"id", id}});
}

Reply PersonalTemplatesScript::download(RequestContext &request)
{
    const std::int64_t id = request.queryId("id");
    StoredFile file;
    {
        auto access = m_backend.storage.lock();
        file = ownedFile(access.db(), request, id);
    }
    // A row without a file reports not found instead of reading the store with an empty key.
    if (file.key.empty())
        throw ApiError::notFound("Template-ul nu are fișier.");
    return downloadReply(m_backend.storage.files(), file);
}

} // namespace

// Registers the actions of the three scripts. Every route uses the subscriber audience, so
// stricter checks such as requireSuperadmin live inside the handlers.
void registerFileScripts(Router &router, Backend &backend)
{
    constexpr auto get = HttpMethod::Get;
    constexpr auto post = HttpMethod::Post;
    constexpr auto subscriber = Audience::Subscriber;

    // One script object per family, shared by all routes bound to it; each keeps a reference to
    // backend, which must outlive it.
    auto documents = std::make_shared<PersonalDocumentsScript>(backend);
    const std::string mine = "documente_mele.php";
    // Reads are GET and every change is POST.
    router.add(mine, "list", get, subscriber, bindAction(documents, &PersonalDocumentsScript::list));
    router.add(mine, "upload", post, subscriber, bindAction(documents, &PersonalDocumentsScript::upload));
    router.add(mine, "update", post, subscriber, bindAction(documents, &PersonalDocumentsScript::update));
    router.add(mine, "delete", post, subscriber, bindAction(documents, &PersonalDocumentsScript::remove));
    router.add(mine, "duplicate", post, subscriber, bindAction(documents, &PersonalDocumentsScript::duplicate));
    // create_from_template reads the global library, while create_from_template_personal reads the
    // caller's own templates.
    router.add(mine, "create_from_template", post, subscriber,
               bindAction(documents, &PersonalDocumentsScript::createFromGlobalTemplate));
    router.add(mine, "create_from_template_personal", post, subscriber,
               bindAction(documents, &PersonalDocumentsScript::createFromPersonalTemplate));
    router.add(mine, "upload_blob", post, subscriber, bindAction(documents, &PersonalDocumentsScript::uploadBlob));
    router.add(mine, "download", get, subscriber, bindAction(documents, &PersonalDocumentsScript::download));

    auto library = std::make_shared<GlobalTemplatesScript>(backend);
    const std::string global = "templates_global.php";
    router.add(global, "list", get, subscriber, bindAction(library, &GlobalTemplatesScript::list));
    router.add(global, "upload", post, subscriber, bindAction(library, &GlobalTemplatesScript::upload));
    router.add(global, "update", post, subscriber, bindAction(library, &GlobalTemplatesScript::update));
    // The library's changing actions are registered for subscribers too; upload, update and remove
    // refuse callers who are not superadmin.
    router.add(global, "delete", post, subscriber, bindAction(library, &GlobalTemplatesScript::remove));
    // Any subscriber may clone a global template into their own library.
    router.add(global, "clone", post, subscriber, bindAction(library, &GlobalTemplatesScript::clone));
    router.add(global, "download", get, subscriber, bindAction(library, &GlobalTemplatesScript::download));

    auto templates = std::make_shared<PersonalTemplatesScript>(backend);
    const std::string personal = "templateuri.php";
    router.add(personal, "list", get, subscriber, bindAction(templates, &PersonalTemplatesScript::list));
    router.add(personal, "upload", post, subscriber, bindAction(templates, &PersonalTemplatesScript::upload));
    router.add(personal, "update", post, subscriber, bindAction(templates, &PersonalTemplatesScript::update));
    router.add(personal, "delete", post, subscriber, bindAction(templates, &PersonalTemplatesScript::remove));
    router.add(personal, "upload_blob", post, subscriber, bindAction(templates, &PersonalTemplatesScript::uploadBlob));
    router.add(personal, "download", get, subscriber, bindAction(templates, &PersonalTemplatesScript::download));
}
