/*
 * Registers a record script's HTTP actions on the router, each handing SQL work to a RecordTable,
 * and registers the reference scripts through it. Every action is for subscribers and passes the
 * caller's abonatId to the table. "add" is always registered; list, update and delete only when
 * the matching RecordActions flag is set. Writing actions take the storage lock, open a
 * transaction and commit after the table call returns; an exception skips the commit and the
 * Transaction rolls the change back.
 */
#include "scripts/record_script.h"

#include "records/records.h"
#include "storage/storage.h"

// The lambdas keep references to backend and records, so both must outlive the router's use of
// them.
void registerRecordScript(Router &router, Backend &backend, const std::string &script, const RecordTable &records,
                          RecordActions actions)
{
    if (actions.list) {
        router.add(script, "list", HttpMethod::Get, Audience::Subscriber,
                   [&backend, &records](RequestContext &request) {
                       // Reads take the lock too, since the single connection is shared by all
                       // worker threads.
                       auto access = backend.storage.lock();
                       return Reply::ok("", records.list(access.db(), request.abonatId()));
                   });
    }
    router.add(script, "add", HttpMethod::Post, Audience::Subscriber, [&backend, &records](RequestContext &request) {
        auto access = backend.storage.lock();
        Transaction transaction(access.db());
        // insert's return value is taken as the new row's id and sent back beside the table's
        // "added" message.
        const std::int64_t id = records.insert(access.db(), request.abonatId(), request.body());
        transaction.commit();
        return Reply::created(std::string(records.messages.added), id);
    });
    if (actions.update) {
        router.add(script, "update", HttpMethod::Post, Audience::Subscriber,
                   [&backend, &records](RequestContext &request) {
                       // The id is read from the body before the lock is taken, so no lock is held
                       // while it is parsed.
                       const std::int64_t id = request.bodyId("id");
                       auto access = backend.storage.lock();
                       Transaction transaction(access.db());
                       records.update(access.db(), request.abonatId(), id, request.body());
                       transaction.commit();
                       return Reply::ok(std::string(records.messages.updated), Json{{"id", id}});
                   });
    }
    if (actions.remove) {
        router.add(script, "delete", HttpMethod::Post, Audience::Subscriber,
                   [&backend, &records](RequestContext &request) {
                       const std::int64_t id = request.bodyId("id");
                       auto access = backend.storage.lock();
                       Transaction transaction(access.db());
                       records.remove(access.db(), request.abonatId(), id);
                       transaction.commit();
                       return Reply::ok(std::string(records.messages.deleted));
                   });
    }
}

void registerReferenceScripts(Router &router, Backend &backend)
{
    registerRecordScript(router, backend, "clienti.php", clientTable(), {});
    // Categories and services are never deleted: contracts and documents keep pointing at them.
    registerRecordScript(router, backend, "categorii.php", categoryTable(), {.remove = false});
    registerRecordScript(router, backend, "servicii.php", serviceTable(), {.remove = false});
    registerRecordScript(router, backend, "module.php", moduleTable(Catalogue::Contract), {});
    registerRecordScript(router, backend, "module_pv.php", moduleTable(Catalogue::Pv), {});
    registerRecordScript(router, backend, "module_adresa.php", moduleTable(Catalogue::Adresa), {});
}
