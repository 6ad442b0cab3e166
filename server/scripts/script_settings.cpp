#include "common/api_error.h"
#include "http/router.h"
#include "scripts/scripts.h"
#include "storage/storage.h"

// The subscriber's own settings, beside the login actions of auth.php: whether the server
// sends expiry reminders. The login's subscriber record carries the current value too.
void registerSettingsActions(Router &router, Backend &backend)
{
    router.add("auth.php", "get_setari", HttpMethod::Get, Audience::Subscriber, [&backend](RequestContext &request) {
        auto access = backend.storage.lock();
        Statement statement = access.db().prepare("SELECT remindere_expirare FROM abonati WHERE id = ?");
        statement.bindAll(request.abonatId());
        if (!statement.step())
            throw ApiError::unauthorized("Contul nu mai există.");
        return Reply::ok("", Json{{"remindere_expirare", statement.integer(0) != 0}});
    });
    router.add(
        "auth.php", "set_remindere", HttpMethod::Post, Audience::Subscriber, [&backend](RequestContext &request) {
            const Json &value =
                request.body().contains("remindere_expirare") ? request.body()["remindere_expirare"] : Json();
            // 0 and 1 are taken as well: some clients write flags as numbers.
            const std::int64_t number = value.is_number_integer() ? value.get<std::int64_t>() : -1;
            if (!value.is_boolean() && number != 0 && number != 1)
                throw ApiError::badRequest("Câmpul „remindere_expirare” trebuie să fie true sau false.");
            const bool on = value.is_boolean() ? value.get<bool>() : number == 1;
            auto access = backend.storage.lock();
            access.db()
                .prepare("UPDATE abonati SET remindere_expirare = ? WHERE id = ?")
                .bindAll(std::int64_t(on), request.abonatId())
                .run();
            return Reply::ok(on ? "Reminderele de expirare sunt pornite." : "Reminderele de expirare sunt oprite.",
                             Json{{"remindere_expirare", on}});
        });
}
