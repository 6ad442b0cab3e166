/*
 * Serves three file-backed libraries: the subscriber's own documents, the global template library
 * shared by all subscribers, and the subscriber's own templates. Each script class turns a request
 * into column values through FieldRule lists and readUploadedFile. It then hands storage, quota
 * and file handling to one of three FileTable configurations. Actions that copy a file from
 * another row read the source under the storage lock inside a block, release the lock, and then
 * call insert, which takes the storage again itself. registerFileScripts binds every action for
 * subscribers, and changes to the global library are restricted to super administrators inside the
 * actions.
 */
#include "common/api_error.h"
#include "common/text.h"
#include "http/router.h"
#include "records/records.h"
#include "scripts/file_table.h"
#include "scripts/scripts.h"
#include "storage/storage.h"

#include <memory>
#include <string>

namespace {

// Search condition over folded texts: every column is compared without case or diacritics.
std::string searchCondition(std::initializer_list<std::string_view> columns, int parameter)
{
    // All columns share one numbered placeholder, so the search text is bound once. For example,
    // ({"titlu", "tags"}, 3) yields (instr(fold(titlu), ?3) > 0 OR instr(fold(tags), ?3) > 0).
    // Callers bind text that has already been put through foldForSearch.
    std::string condition;
    for (std::string_view column : columns)
        condition += (condition.empty() ? "" : " OR ") + std::string("instr(fold(") + std::string(column) + "), ?" +
                     std::to_string(parameter) + ") > 0";
    return "(" + condition + ")";
}

std::string isoDateParameter(const RequestContext &request, const std::string &name)
{
    // An absent parameter gives an empty string, which callers treat as no bound; a present one
    // that fails isIsoDate is refused.
    const auto value = request.query(name);
    if (value && !isIsoDate(*value))
        throw ApiError::badRequest("Parametrul „" + name + "” trebuie să fie o dată în formatul AAAA-LL-ZZ.");
    return value.value_or("");
}

// Vocabulary for the status field of personal documents; remove refuses rows whose status is
// finalizat.
const std::vector<std::string_view> documentStatuses{"draft", "finalizat"};

const FileTable personalDocumentFiles{.table = "documente_mele", .notFound = "Documentul nu a fost găsit."};
// subscriberRows is false here, unlike in the two other tables, because the library's rows are
// shared by every subscriber.
const FileTable globalTemplateFiles{
    .table = "templates_global", .subscriberRows = false, .notFound = "Template-ul nu a fost găsit."};
// A personal template may lack a file of its own.
const FileTable personalTemplateFiles{
    .table = "templateuri", .notFound = "Template-ul nu a fost găsit.", .withoutFile = "Template-ul nu are fișier."};

// upload_blob: a new file in place of the row's file; the row's other fields stay as they are.
Reply saveFile(const FileTable &files, Backend &backend, const RequestContext &request)
{
    // Passes an empty value list so only the file changes. readUploadedFile is called with true,
    // as in the upload actions, whereas the update actions pass false.
    const std::int64_t id = request.bodyId("id");
    const auto file = readUploadedFile(request, true);
    files.update(backend.storage, backend.quota, request, id, {}, file);
    return Reply::ok("Fișier salvat", Json{{"id", id}});
}

// ---------------------------------------------------------------------------------------------
// documente_mele.php: the subscriber's own documents, each one stored file.

class PersonalDocumentsScript {
public:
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
    // Where a document made from a template comes from: the template's rows, the body key that
    // names one and its type column. A document made from the global library keeps its id.
    struct TemplateOrigin {
        // The table configuration of the origin, either globalTemplateFiles or
        // personalTemplateFiles.
        const FileTable &files;
        std::string_view idKey;
        // Column read as the new document's type: categorie in the global library, tip in personal
        // templates.
        std::string_view typeColumn;
        // When true, the template id is also stored in the new document's template_global_id.
        bool keepsGlobalId;
    };

    static const std::vector<FieldRule> &fields();
    Reply createFromTemplate(RequestContext &request, const TemplateOrigin &origin);

    Backend &m_backend;
};

const std::vector<FieldRule> &PersonalDocumentsScript::fields()
{
    // When absent, Create-mode parsing fills tip with alt_document and status with draft; both
    // values must come from their vocabularies.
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

Reply PersonalDocumentsScript::list(RequestContext &request)
{
    std::string condition = "TRUE";
    // arguments[0] is the subscriber id bound to ?1. Each filter pushes its value and numbers its
    // placeholder by the new size; with tip and q both given, tip is ?2 and q is ?3.
    std::vector<SqlValue> arguments{request.abonatId()};
    if (const auto tip = request.query("tip")) {
        arguments.push_back(*tip);
        condition += " AND tip = ?" + std::to_string(arguments.size());
    }
    if (const auto text = request.query("q")) {
        // The text is folded here and the columns are folded in SQL, so matching ignores case and
        // diacritics on both sides.
        arguments.push_back(foldForSearch(*text));
        condition +=
            " AND " + searchCondition({"titlu", "numar_document", "observatii", "fisier_nume", "template_denumire"},
                                      static_cast<int>(arguments.size()));
    }
    // A document without a date of its own counts by the day it was created.
    const std::string documentDay = "COALESCE(data_document, substr(created_at, 1, 10))";
    // Both bounds are inclusive and compared as text, which orders ISO dates like dates; either
    // bound may be given alone.
    if (const std::string start = isoDateParameter(request, "data_start"); !start.empty()) {
        arguments.push_back(start);
        condition += " AND " + documentDay + " >= ?" + std::to_string(arguments.size());
    }
    if (const std::string end = isoDateParameter(request, "data_end"); !end.empty()) {
        arguments.push_back(end);
        condition += " AND " + documentDay + " <= ?" + std::to_string(arguments.size());
    }

    auto access = m_backend.storage.lock();
    // Newest document day first, with equal days ordered by the higher id.
    Statement statement = access.db().prepare(
        "SELECT id, abonat_id, template_global_id, template_denumire, tip, titlu, numar_document, data_document, "
        "fisier_nume, "
        "fisier_mime, fisier_dimensiune, observatii, status, created_at, updated_at FROM documente_mele "
        "WHERE abonat_id = ?1 AND " +
        condition + " ORDER BY " + documentDay + " DESC, id DESC");
    // Bound by position, so placeholder ?n receives arguments[n-1].
    for (std::size_t i = 0; i < arguments.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, arguments[i]);
    return Reply::ok("", statement.rowsJson());
}

Reply PersonalDocumentsScript::upload(RequestContext &request)
{
    // Fields are parsed before the file is read, so a bad field is refused before the upload is
    // handled.
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    const auto file = readUploadedFile(request, true);
    // insert returns the new row's id, which becomes the created reply's data.
    return Reply::created("Document încărcat", personalDocumentFiles.insert(m_backend.storage, m_backend.quota, request,
                                                                            std::move(values), *file));
}

Reply PersonalDocumentsScript::update(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    // Change-mode parsing; the file is optional here and is passed on as read.
    auto values = parseFields(request.body(), fields(), ParseMode::Change);
    const auto file = readUploadedFile(request, false);
    personalDocumentFiles.update(m_backend.storage, m_backend.quota, request, id, std::move(values), file);
    return Reply::ok("Document actualizat", Json{{"id", id}});
}

Reply PersonalDocumentsScript::remove(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    // The status check is handed to remove as a callback that receives the database, so it runs as
    // part of the removal. A finalizat document must be set back to draft before it can be
    // deleted.
    personalDocumentFiles.remove(m_backend.storage, request, id, [id, &request](Database &db) {
        if (personalDocumentFiles.readRow(db, request, id, "status").text(0) == "finalizat")
            throw ApiError::conflict("Documentul este finalizat și nu poate fi șters. Marchează-l ca Draft întâi.");
    });
    return Reply::ok("Document șters");
}

Reply PersonalDocumentsScript::duplicate(RequestContext &request)
{
    const std::int64_t sourceId = request.bodyId("id");
    // The new row's fields come from this request's body in Create mode, not from the source row;
    // only the file and the template link are copied.
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    OpenedFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        // open fails for an id that is not the subscriber's, before the row is read.
        source = personalDocumentFiles.open(db, m_backend.storage.files(), request, sourceId);
        // The copy stays tied to the template its source was made from.
        const Statement origin =
            personalDocumentFiles.readRow(db, request, sourceId, "template_global_id, template_denumire");
        // NULL stays NULL, so a document not made from a template is copied with no template link.
        values.push_back({"template_global_id", origin.isNull(0) ? SqlValue(nullptr) : SqlValue(origin.integer(0))});
        values.push_back({"template_denumire", origin.isNull(1) ? SqlValue(nullptr) : SqlValue(origin.text(1))});
    }
    // The storage lock from the block above is released before insert, which uses the storage
    // itself.
    return Reply::created("Document duplicat", personalDocumentFiles.insert(m_backend.storage, m_backend.quota, request,
                                                                            std::move(values), source));
}

// The type of a document made from a template is the template's, unless the request names one.
void takeTemplateType(std::vector<ColumnValue> &values, const RequestContext &request, const std::string &templateType)
{
    // A non-null tip in the body wins. An absent or null tip lets the template's type replace the
    // fallback that Create parsing put in values; if values holds no tip column, nothing changes.
    if (request.has("tip") && !request.body()["tip"].is_null())
        return;
    for (ColumnValue &value : values)
        if (value.column == "tip")
            value.value = templateType;
}

Reply PersonalDocumentsScript::createFromTemplate(RequestContext &request, const TemplateOrigin &origin)
{
    // The body key differs by origin: template_global_id for the global library,
    // template_personal_id for personal templates.
    const std::int64_t templateId = request.bodyId(origin.idKey);
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    OpenedFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        source = origin.files.open(db, m_backend.storage.files(), request,
                                   templateId); // refuses another subscriber's template
        const Statement statement =
            origin.files.readRow(db, request, templateId, std::string(origin.typeColumn) + ", denumire");
        takeTemplateType(values, request, statement.text(0));
        // Only documents made from the global library keep the template id; those made from a
        // personal template keep just its name.
        if (origin.keepsGlobalId)
            values.push_back({"template_global_id", templateId});
        values.push_back({"template_denumire", statement.text(1)});
    }
    // Checked after the lock is released. A template without a file gives a conflict, and no
    // document is created.
    if (!source.content)
        throw ApiError::conflict("Template-ul nu are un fișier din care să se creeze documentul.");
    return Reply::created(
        "Document creat din template",
        personalDocumentFiles.insert(m_backend.storage, m_backend.quota, request, std::move(values), source));
}

Reply PersonalDocumentsScript::createFromGlobalTemplate(RequestContext &request)
{
    return createFromTemplate(request, {.files = globalTemplateFiles,
                                        .idKey = "template_global_id",
                                        .typeColumn = "categorie",
                                        .keepsGlobalId = true});
}

Reply PersonalDocumentsScript::createFromPersonalTemplate(RequestContext &request)
{
    return createFromTemplate(
        request,
        {.files = personalTemplateFiles, .idKey = "template_personal_id", .typeColumn = "tip", .keepsGlobalId = false});
}

Reply PersonalDocumentsScript::uploadBlob(RequestContext &request)
{
    return saveFile(personalDocumentFiles, m_backend, request);
}

Reply PersonalDocumentsScript::download(RequestContext &request)
{
    return personalDocumentFiles.download(m_backend.storage, request, request.queryId("id"));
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
    static void requireSuperadmin(const RequestContext &request);

    Backend &m_backend;
};

const std::vector<FieldRule> &GlobalTemplatesScript::fields()
{
    // Only denumire is required; categorie falls back to alt_document.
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
    // Called first in upload, update and remove; list, clone and download stay open to every
    // subscriber.
    if (!request.caller().superadmin)
        throw ApiError::forbidden("Doar un super administrator poate modifica biblioteca globală de template-uri.");
}

Reply GlobalTemplatesScript::list(RequestContext &request)
{
    std::string condition = "TRUE";
    // ?1 is the subscriber id, used only by the EXISTS that tells whether this subscriber already
    // holds a personal copy; the filters start at ?2.
    std::vector<SqlValue> arguments{request.abonatId()};
    if (const auto categorie = request.query("categorie")) {
        arguments.push_back(*categorie);
        condition += " AND t.categorie = ?" + std::to_string(arguments.size());
    }
    if (const auto text = request.query("q")) {
        arguments.push_back(foldForSearch(*text));
        condition +=
            " AND " + searchCondition({"t.denumire", "t.tags", "t.descriere"}, static_cast<int>(arguments.size()));
    }
    // Names deja_clonat as the flag column passed to rowsJson.
    static constexpr std::string_view flags[] = {"deja_clonat"};
    auto access = m_backend.storage.lock();
    // Sorted by category, then by name ignoring case, then by id, so equal names keep a fixed
    // order.
    Statement statement = access.db().prepare(
        "SELECT t.id, t.categorie, t.denumire, t.descriere, t.sursa_oficiala, t.fisier_nume, t.fisier_mime, "
        "t.fisier_dimensiune, t.tags, t.downloads, EXISTS (SELECT 1 FROM templateuri p WHERE p.template_global_id = "
        "t.id "
        "AND p.abonat_id = ?1) AS deja_clonat, t.created_at, t.updated_at FROM templates_global t WHERE " +
        condition + " ORDER BY t.categorie, t.denumire COLLATE NOCASE, t.id");
    for (std::size_t i = 0; i < arguments.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, arguments[i]);
    return Reply::ok("", statement.rowsJson(flags));
}

Reply GlobalTemplatesScript::upload(RequestContext &request)
{
    requireSuperadmin(request);
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    const auto file = readUploadedFile(request, true);
    return Reply::created("Template adăugat", globalTemplateFiles.insert(m_backend.storage, m_backend.quota, request,
                                                                         std::move(values), *file));
}

Reply GlobalTemplatesScript::update(RequestContext &request)
{
    requireSuperadmin(request);
    const std::int64_t id = request.bodyId("id");
    auto values = parseFields(request.body(), fields(), ParseMode::Change);
    const auto file = readUploadedFile(request, false);
    globalTemplateFiles.update(m_backend.storage, m_backend.quota, request, id, std::move(values), file);
    return Reply::ok("Template actualizat", Json{{"id", id}});
}

Reply GlobalTemplatesScript::remove(RequestContext &request)
{
    requireSuperadmin(request);
    // Personal copies and documents made from it keep their own files.
    globalTemplateFiles.remove(m_backend.storage, request, request.bodyId("id"));
    return Reply::ok("Template șters");
}

void refuseIfCloned(Database &db, const RequestContext &request, std::int64_t globalId)
{
    // A subscriber may hold only one personal template per global template; any existing link
    // makes clone answer with a conflict.
    Statement cloned = db.prepare("SELECT 1 FROM templateuri WHERE template_global_id = ? AND abonat_id = ?");
    cloned.bindAll(globalId, request.abonatId());
    if (cloned.step())
        throw ApiError::conflict("Template-ul este deja în biblioteca ta.");
}

Reply GlobalTemplatesScript::clone(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    std::vector<ColumnValue> values;
    OpenedFile source;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        // open confirms the global template can be read before anything else is done with it.
        source = globalTemplateFiles.open(db, m_backend.storage.files(), request, id);
        // First check, made under the lock that reads the row; it is repeated in the insert
        // callback.
        refuseIfCloned(db, request, id);
        const Statement statement = globalTemplateFiles.readRow(db, request, id, "categorie, denumire, descriere");
        // The category becomes the personal template's tip, the global name fills both denumire
        // and template_global_denumire, and a NULL description stays NULL.
        values = {{"template_global_id", id},
                  {"template_global_denumire", statement.text(1)},
                  {"tip", statement.text(0)},
                  {"denumire", statement.text(1)},
                  {"descriere", statement.isNull(2) ? SqlValue(nullptr) : SqlValue(statement.text(2))}};
    }
    // Checked again under the write lock: two quick clicks make one copy.
    const std::int64_t newId =
        personalTemplateFiles.insert(m_backend.storage, m_backend.quota, request, std::move(values), source,
                                     [&request, id](Database &db) { refuseIfCloned(db, request, id); });
    return Reply::created("Template adăugat în biblioteca ta", newId);
}

Reply GlobalTemplatesScript::download(RequestContext &request)
{
    const std::int64_t id = request.queryId("id");
    // The callback receives download's database and adds one to downloads for each download served
    // through this action.
    return globalTemplateFiles.download(m_backend.storage, request, id, [id](Database &db) {
        db.prepare("UPDATE templates_global SET downloads = downloads + 1 WHERE id = ?").bindAll(id).run();
    });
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

Reply PersonalTemplatesScript::list(RequestContext &request)
{
    // Names activ as the flag column passed to rowsJson.
    static constexpr std::string_view flags[] = {"activ"};
    auto access = m_backend.storage.lock();
    // Lists every personal template of the subscriber, with no filters, sorted by type, then by
    // name ignoring case, then by id.
    Statement statement = access.db().prepare(
        "SELECT id, abonat_id, template_global_id, template_global_denumire, tip, denumire, descriere, fisier_nume, "
        "fisier_mime, fisier_dimensiune, activ, created_at, updated_at FROM templateuri WHERE abonat_id = ? "
        "ORDER BY tip, denumire COLLATE NOCASE, id");
    statement.bindAll(request.abonatId());
    return Reply::ok("", statement.rowsJson(flags));
}

Reply PersonalTemplatesScript::upload(RequestContext &request)
{
    auto values = parseFields(request.body(), fields(), ParseMode::Create);
    const auto file = readUploadedFile(request, true);
    return Reply::created("Template încărcat", personalTemplateFiles.insert(m_backend.storage, m_backend.quota, request,
                                                                            std::move(values), *file));
}

Reply PersonalTemplatesScript::update(RequestContext &request)
{
    const std::int64_t id = request.bodyId("id");
    auto values = parseFields(request.body(), fields(), ParseMode::Change);
    // A template's file changes through upload_blob only.
    personalTemplateFiles.update(m_backend.storage, m_backend.quota, request, id, std::move(values), std::nullopt);
    return Reply::ok("Template actualizat", Json{{"id", id}});
}

Reply PersonalTemplatesScript::remove(RequestContext &request)
{
    // Unlike personal documents, removal runs no status check.
    personalTemplateFiles.remove(m_backend.storage, request, request.bodyId("id"));
    return Reply::ok("Template șters");
}

Reply PersonalTemplatesScript::uploadBlob(RequestContext &request)
{
    return saveFile(personalTemplateFiles, m_backend, request);
}

Reply PersonalTemplatesScript::download(RequestContext &request)
{
    return personalTemplateFiles.download(m_backend.storage, request, request.queryId("id"));
}

} // namespace

void registerFileScripts(Router &router, Backend &backend)
{
    constexpr auto get = HttpMethod::Get;
    constexpr auto post = HttpMethod::Post;
    constexpr auto subscriber = Audience::Subscriber;

    // One script object is shared by all of its routes through the shared_ptr handed to each
    // bindAction.
    auto documents = std::make_shared<PersonalDocumentsScript>(backend);
    const std::string mine = "documente_mele.php";
    router.add(mine, "list", get, subscriber, bindAction(documents, &PersonalDocumentsScript::list));
    router.add(mine, "upload", post, subscriber, bindAction(documents, &PersonalDocumentsScript::upload));
    router.add(mine, "update", post, subscriber, bindAction(documents, &PersonalDocumentsScript::update));
    router.add(mine, "delete", post, subscriber, bindAction(documents, &PersonalDocumentsScript::remove));
    router.add(mine, "duplicate", post, subscriber, bindAction(documents, &PersonalDocumentsScript::duplicate));
    // create_from_template reads a global template, while create_from_template_personal reads one
    // of the subscriber's own.
    router.add(mine, "create_from_template", post, subscriber,
               bindAction(documents, &PersonalDocumentsScript::createFromGlobalTemplate));
    router.add(mine, "create_from_template_personal", post, subscriber,
               bindAction(documents, &PersonalDocumentsScript::createFromPersonalTemplate));
    router.add(mine, "upload_blob", post, subscriber, bindAction(documents, &PersonalDocumentsScript::uploadBlob));
    router.add(mine, "download", get, subscriber, bindAction(documents, &PersonalDocumentsScript::download));

    auto library = std::make_shared<GlobalTemplatesScript>(backend);
    const std::string global = "templates_global.php";
    router.add(global, "list", get, subscriber, bindAction(library, &GlobalTemplatesScript::list));
    // Registered for subscribers like the other routes; requireSuperadmin inside the action
    // applies the restriction.
    router.add(global, "upload", post, subscriber, bindAction(library, &GlobalTemplatesScript::upload));
    router.add(global, "update", post, subscriber, bindAction(library, &GlobalTemplatesScript::update));
    router.add(global, "delete", post, subscriber, bindAction(library, &GlobalTemplatesScript::remove));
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
