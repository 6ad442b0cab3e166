/*
 * Registers each subscriber-owned reference record's script actions on the router: list and add
 * always, update and delete when the RecordActions ask for them. Every handler takes the storage
 * lock and passes request.abonatId() to the spec, and each write runs inside one transaction that
 * is committed before the reply is built.
 */
#include "record_script.h"

#include "records.h"
#include "storage.h"

void registerRecordScript(Router &router, Backend &backend, const std::string &script, const RecordSpec &spec,
                          RecordActions actions)
{
    router.add(script, "list", HttpMethod::Get, Audience::Subscriber, [&backend, &spec](RequestContext &request) {
        auto access = backend.storage.lock();
        return Reply::ok("", spec.list(access.db(), request.abonatId()));
    });
    router.add(script, "add", HttpMethod::Post, Audience::Subscriber, [&backend, &spec](RequestContext &request) {
        auto access = backend.storage.lock();
        Transaction transaction(access.db());
        // The body goes to the spec whole, and the id it answers for the new row is sent back in
        // the created reply.
        const std::int64_t id = spec.insert(access.db(), request.abonatId(), request.body());
        transaction.commit();
        return Reply::created(std::string(spec.messages.added), id);
    });
    if (actions.update) {
        router.add(script, "update", HttpMethod::Post, Audience::Subscriber, [&backend, &spec](RequestContext &request) {
            const std::int64_t id = request.bodyId("id");
            auto access = backend.storage.lock();
            Transaction transaction(access.db());
            spec.update(access.db(), request.abonatId(), id, request.body());
            transaction.commit();
            // Update answers with the id the client sent, since no new row is made.
            return Reply::ok(std::string(spec.messages.updated), Json{{"id", id}});
        });
    }
    if (actions.remove) {
        router.add(script, "delete", HttpMethod::Post, Audience::Subscriber, [&backend, &spec](RequestContext &request) {
            const std::int64_t id = request.bodyId("id");
            auto access = backend.storage.lock();
            Transaction transaction(access.db());
            spec.remove(access.db(), request.abonatId(), id);
            transaction.commit();
            return Reply::ok(std::string(spec.messages.deleted));
        });
    }
}

void registerReferenceScripts(Router &router, Backend &backend)
{
    // An empty RecordActions keeps every default, so this script also gets update and delete.
    registerRecordScript(router, backend, "clienti.php", clientSpec(), {});
    // Categories and services are never deleted: contracts and documents keep pointing at them.
    registerRecordScript(router, backend, "categorii.php", categorySpec(), {.remove = false});
    registerRecordScript(router, backend, "servicii.php", serviceSpec(), {.remove = false});
    // The three module scripts share one spec builder and differ only in the catalogue it is
    // given.
    registerRecordScript(router, backend, "module.php", moduleSpec(Catalogue::Contract), {});
    registerRecordScript(router, backend, "module_pv.php", moduleSpec(Catalogue::Pv), {});
    registerRecordScript(router, backend, "module_adresa.php", moduleSpec(Catalogue::Adresa), {});
}
