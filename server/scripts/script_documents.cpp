/*
 * Registers the content and module actions for three kinds of composed documents (contracts, PVs
 * and letters), plus a contract-scoped list for attached documents. Each kind is described by a
 * DocumentKind and served by its own DocumentScript, which stores the document's JSON content in
 * the record's continut_json column and an ordered module list in the kind's link table. Every
 * action checks that the document belongs to the caller's subscriber before reading or writing it.
 * Writes validate the whole request before taking the storage lock and then check ownership and
 * write inside one transaction.
 */
#include "common/api_error.h"
#include "records/fields.h"
#include "records/records.h"
#include "scripts/record_script.h"
#include "storage/storage.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

// Largest saved content of one document, as JSON text.
constexpr std::size_t maxContentBytes = 5 * 1024 * 1024;
// Most entries one set_module request may list; readModuleList refuses 501 or more before any
// database work.
constexpr std::size_t maxAttachedModules = 500;

// A text anywhere in saved content, key or value, with a NUL in it: stored escaped it comes back
// whole, but the documents and the fields that show it would cut it short there.
bool holdsNul(const Json &value)
{
    // Walks strings, object keys and values, and array elements recursively; numbers, booleans and
    // null never hold a NUL and yield false.
    if (value.is_string())
        return value.get_ref<const std::string &>().find('\0') != std::string::npos;
    if (value.is_object()) {
        return std::any_of(value.items().begin(), value.items().end(), [](const auto &item) {
            return item.key().find('\0') != std::string::npos || holdsNul(item.value());
        });
    }
    return value.is_array() && std::any_of(value.begin(), value.end(), holdsNul);
}

// A kind of composed document: contracts, PVs and letters each have their record, the key that
// names one of them in requests, their catalogue of modules and the table of attached modules.
struct DocumentKind {
    // Script name under which the generic record actions and the four content and module actions
    // are registered.
    std::string script;
    // Held by reference, so the table passed in must outlive the script object; the same holds for
    // catalogue.
    const RecordTable &record;
    // Also the link table's column naming the document, since getModules and setModules splice it
    // into their SQL text rather than binding it.
    std::string idKey;
    std::string linkTable;
    const RecordTable &catalogue;
};

// Serves one DocumentKind. registerActions calls shared_from_this, so the object must already be
// owned by a shared_ptr when it is called.
class DocumentScript : public std::enable_shared_from_this<DocumentScript> {
public:
    DocumentScript(Backend &backend, DocumentKind kind) : m_backend(backend), m_kind(std::move(kind)) {}

    void registerActions(Router &router);

private:
    Reply getContent(RequestContext &request);
    Reply saveContent(RequestContext &request);
    Reply getModules(RequestContext &request);
    Reply setModules(RequestContext &request);

    struct ModuleEntry {
        std::int64_t modulId;
        std::int64_t ordine;
    };
    // Validates the whole module list and throws on the first bad item, so nothing reaches the
    // database unless every entry is well formed.
    [[nodiscard]] std::vector<ModuleEntry> readModuleList(const Json &list) const;

    Backend &m_backend;
    DocumentKind m_kind;
};

void DocumentScript::registerActions(Router &router)
{
    // The kind's generic record actions come first, registered with no options under the same
    // script name.
    registerRecordScript(router, m_backend, m_kind.script, m_kind.record, {});
    // Each action is bound with a shared_ptr copy of this object, so the script stays alive after
    // registerDocumentScripts drops the pointer it made.
    const auto bind = [self = shared_from_this()](Reply (DocumentScript::*action)(RequestContext &)) {
        return bindAction(self, action);
    };
    router.add(m_kind.script, "get_content", HttpMethod::Get, Audience::Subscriber, bind(&DocumentScript::getContent));
    router.add(m_kind.script, "save_content", HttpMethod::Post, Audience::Subscriber,
               bind(&DocumentScript::saveContent));
    router.add(m_kind.script, "get_module", HttpMethod::Get, Audience::Subscriber, bind(&DocumentScript::getModules));
    router.add(m_kind.script, "set_module", HttpMethod::Post, Audience::Subscriber, bind(&DocumentScript::setModules));
}

Reply DocumentScript::getContent(RequestContext &request)
{
    const std::int64_t id = request.queryId(m_kind.idKey);
    auto access = m_backend.storage.lock();
    // Ownership is checked before the select, so another subscriber's id fails there rather than
    // reading an empty row.
    m_kind.record.requireOwned(access.db(), request.abonatId(), id);
    Statement statement = access.db().prepare("SELECT continut_json FROM " + std::string(m_kind.record.table) +
                                              " WHERE id = ? AND abonat_id = ?");
    statement.bindAll(id, request.abonatId());
    statement.step();
    // A document whose content was never saved holds NULL and answers with null data rather than
    // an empty list.
    if (statement.isNull(0))
        return Reply::ok("", nullptr);
    return Reply::ok("", Json::parse(statement.text(0)));
}

Reply DocumentScript::saveContent(RequestContext &request)
{
    const std::int64_t id = request.bodyId(m_kind.idKey);
    const auto content = request.body().find("continut");
    // A missing key and an explicit null are both refused as absent; an empty array passes every
    // check and is saved as [].
    if (content == request.body().end() || content->is_null())
        throw ApiError::badRequest("Câmpul „continut” este obligatoriu.");
    if (!content->is_array() ||
        std::any_of(content->begin(), content->end(), [](const Json &block) { return !block.is_object(); }))
        throw ApiError::badRequest("Câmpul „continut” trebuie să fie o listă de obiecte.");
    // Runs after the shape check, so it only ever sees an array of objects.
    if (holdsNul(*content))
        throw ApiError::badRequest(fieldMessage("continut", "conține caracterul NUL (\\u0000), care nu este permis."));
    // The limit applies to the compact dump that is stored, not to the request body;
    // maxContentBytes is 5 × 1024 × 1024 = 5242880 bytes.
    const std::string stored = content->dump();
    if (stored.size() > maxContentBytes)
        throw ApiError::tooLarge("Conținutul documentului depășește 5 MB.");

    // All validation is finished before the storage lock is taken; the ownership check and the
    // update share one transaction.
    auto access = m_backend.storage.lock();
    Transaction transaction(access.db());
    m_kind.record.requireOwned(access.db(), request.abonatId(), id);
    access.db()
        .prepare("UPDATE " + std::string(m_kind.record.table) + " SET continut_json = ?, updated_at = " +
                 std::string(access.db().currentTimeSql()) + " WHERE id = ? AND abonat_id = ?")
        .bindAll(stored, id, request.abonatId())
        .run();
    transaction.commit();
    return Reply::ok("Conținut salvat");
}

Reply DocumentScript::getModules(RequestContext &request)
{
    const std::int64_t id = request.queryId(m_kind.idKey);
    auto access = m_backend.storage.lock();
    m_kind.record.requireOwned(access.db(), request.abonatId(), id);
    // Joining on abonat_id as well as id keeps other subscribers' catalogue rows out, and a link
    // whose module is gone from the catalogue drops out of the result. Equal ordine values are
    // ordered by pozitie, which is the list order setModules stored.
    Statement statement = access.db().prepare("SELECT l.modul_id, l.ordine, m.titlu, m.continut, m.categorie_id FROM " +
                                              m_kind.linkTable + " l JOIN " + std::string(m_kind.catalogue.table) +
                                              " m ON m.id = l.modul_id AND m.abonat_id = l.abonat_id WHERE l." +
                                              m_kind.idKey + " = ? AND l.abonat_id = ? ORDER BY l.ordine, l.pozitie");
    statement.bindAll(id, request.abonatId());
    return Reply::ok("", statement.rowsJson());
}

std::vector<DocumentScript::ModuleEntry> DocumentScript::readModuleList(const Json &list) const
{
    if (!list.is_array())
        throw ApiError::badRequest("Câmpul „module” trebuie să fie o listă.");
    if (list.size() > maxAttachedModules)
        throw ApiError::badRequest("Un document poate avea cel mult 500 de module.");
    std::vector<ModuleEntry> entries;
    std::set<std::int64_t> seen;
    const auto integerAt = [](const Json &item, const char *key) {
        // A non-object item, or one missing the key, becomes null and is refused like any
        // non-integer value.
        const Json value = item.is_object() ? item.value(key, Json()) : Json();
        // An unsigned value above INT64_MAX, such as 9223372036854775808, is refused rather than
        // converted to a negative number by get<int64_t>.
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            throw ApiError::badRequest(
                "Fiecare element din „module” trebuie să aibă „modul_id” și „ordine”, numere întregi.");
        return value.get<std::int64_t>();
    };
    for (const Json &item : list) {
        const ModuleEntry entry{integerAt(item, "modul_id"), integerAt(item, "ordine")};
        // Only modul_id must be unique; several entries may share one ordine.
        if (!seen.insert(entry.modulId).second)
            throw ApiError::badRequest("Un modul apare de mai multe ori în listă.");
        entries.push_back(entry);
    }
    return entries;
}

Reply DocumentScript::setModules(RequestContext &request)
{
    const std::int64_t id = request.bodyId(m_kind.idKey);
    const auto list = request.body().find("module");
    if (list == request.body().end() || list->is_null())
        throw ApiError::badRequest("Câmpul „module” este obligatoriu.");
    // Parsed and checked before the lock is taken. An empty list is valid and leaves the document
    // with no modules.
    const auto entries = readModuleList(*list);

    auto access = m_backend.storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    m_kind.record.requireOwned(db, request.abonatId(), id);
    // Every module is checked against this subscriber's catalogue before anything is deleted, so a
    // foreign or unknown id throws with the old links untouched and the commit never reached.
    for (const ModuleEntry &entry : entries) {
        Statement owned =
            db.prepare("SELECT 1 FROM " + std::string(m_kind.catalogue.table) + " WHERE id = ? AND abonat_id = ?");
        owned.bindAll(entry.modulId, request.abonatId());
        if (!owned.step())
            throw ApiError::badRequest("Modulul " + std::to_string(entry.modulId) +
                                       " nu există în catalogul dumneavoastră.");
    }
    // The list is replaced whole: all old links are deleted, then each entry is inserted with
    // pozitie equal to its index in the request.
    db.prepare("DELETE FROM " + m_kind.linkTable + " WHERE " + m_kind.idKey + " = ? AND abonat_id = ?")
        .bindAll(id, request.abonatId())
        .run();
    Statement insert = db.prepare("INSERT INTO " + m_kind.linkTable + " (" + m_kind.idKey +
                                  ", abonat_id, pozitie, modul_id, ordine) VALUES (?, ?, ?, ?, ?)");
    for (std::size_t position = 0; position < entries.size(); ++position) {
        insert.bindAll(id, request.abonatId(), static_cast<std::int64_t>(position), entries[position].modulId,
                       entries[position].ordine);
        insert.run();
        // Resetting lets the single prepared statement be bound and run again for the next entry.
        insert.reset();
    }
    transaction.commit();
    return Reply::ok("Module actualizate");
}

void registerAttachedDocuments(Router &router, Backend &backend)
{
    const RecordTable &records = attachedDocumentTable();
    router.add(
        "documente.php", "list", HttpMethod::Get, Audience::Subscriber, [&backend, &records](RequestContext &request) {
            const std::int64_t contractId = request.queryId("contract_id");
            auto access = backend.storage.lock();
            // The contract is checked as the caller's before its documents are listed, and the
            // listing is restricted to that contract through the placeholder numbered 2.
            contractTable().requireOwned(access.db(), request.abonatId(), contractId);
            return Reply::ok("", records.list(access.db(), request.abonatId(), "t.contract_id = ?2", {contractId}));
        });
    // List and update are turned off, so the contract-scoped list above is the only list action of
    // documente.php and rows cannot be changed through the generic update.
    registerRecordScript(router, backend, "documente.php", records, {.list = false, .update = false});
}

} // namespace

void registerDocumentScripts(Router &router, Backend &backend)
{
    // Each kind is copied into its own DocumentScript. The temporary shared_ptr ends with the
    // statement, which leaves the script to the actions bound to it.
    for (const DocumentKind &kind :
         {DocumentKind{"contracte.php", contractTable(), "contract_id", "contract_module",
                       moduleTable(Catalogue::Contract)},
          DocumentKind{"procese_verbale.php", pvTable(), "pv_id", "pv_module", moduleTable(Catalogue::Pv)},
          DocumentKind{"adrese.php", letterTable(), "adresa_id", "adresa_module", moduleTable(Catalogue::Adresa)}})
        std::make_shared<DocumentScript>(backend, kind)->registerActions(router);
    registerAttachedDocuments(router, backend);
}
