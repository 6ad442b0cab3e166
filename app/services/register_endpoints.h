#pragma once

#include "models/modul_contract.h"
#include "services/endpoint.h"

// Contracts, PVs and letters are served alike: a register script with content and attached
// modules keyed by the document's id (`contract_id`, `pv_id`, `adresa_id`), and a module
// catalogue script of its own.
struct ModulOrdine {
    int modulId = 0;
    int ordine = 0; // position, 0 for the first
    [[nodiscard]] OrderedJsonObject toJson() const;
};

namespace RegisterEndpoints {

struct Register {
    QString script;
    QString idKey;
};

[[nodiscard]] QCoro::Task<std::optional<QJsonArray>> getContent(Register reg, int id);
// The whole answer, for a caller that must tell "no saved content" from a refusal.
[[nodiscard]] QCoro::Task<Envelope> getContentAnswer(Register reg, int id);
[[nodiscard]] QCoro::Task<Envelope> saveContent(Register reg, int id, QJsonArray continut);
[[nodiscard]] QCoro::Task<Envelope> getModule(Register reg, int id);
// Replaces the whole list of attached modules; an empty list detaches them all.
[[nodiscard]] QCoro::Task<Envelope> setModule(Register reg, int id, QList<ModulOrdine> module);

// One module catalogue: module.php, module_pv.php or module_adresa.php.
[[nodiscard]] QCoro::Task<QList<ModulContract>> listModule(QString script);
[[nodiscard]] QCoro::Task<Envelope> addModul(QString script, ModulContract modul);
[[nodiscard]] QCoro::Task<Envelope> updateModul(QString script, ModulContract modul);
[[nodiscard]] QCoro::Task<Envelope> deleteModul(QString script, int id);

} // namespace RegisterEndpoints
