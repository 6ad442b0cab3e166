/*
 * Static calls with no state of their own: each hands back a QCoro task that the caller must
 * co_await for the result, and nodiscard makes the compiler warn when a task is dropped.
 */
#pragma once

#include "models/adresa.h"
#include "models/modul_contract.h"
#include "services/register_endpoints.h"

// Letters with their content and modules, and the letter module catalogue.
class AdreseService {
public:
    [[nodiscard]] static QCoro::Task<QList<Adresa>> getAdrese();
    [[nodiscard]] static QCoro::Task<Envelope> addAdresa(Adresa adresa);
    [[nodiscard]] static QCoro::Task<Envelope> updateAdresa(Adresa adresa);
    [[nodiscard]] static QCoro::Task<Envelope> deleteAdresa(int id);
    // getAdresaContent yields only the content, as an optional array, while getAdresaContentAnswer
    // yields the full envelope.
    [[nodiscard]] static QCoro::Task<std::optional<QJsonArray>> getAdresaContent(int adresaId);
    [[nodiscard]] static QCoro::Task<Envelope> getAdresaContentAnswer(int adresaId);
    [[nodiscard]] static QCoro::Task<Envelope> saveAdresaContent(int adresaId, QJsonArray continut);
    [[nodiscard]] static QCoro::Task<Envelope> getAdresaModule(int adresaId);
    [[nodiscard]] static QCoro::Task<Envelope> setAdresaModule(int adresaId, QList<ModulOrdine> module);

    // The catalogue calls take no letter id, unlike getAdresaModule and setAdresaModule, which
    // work on one letter's modules.
    [[nodiscard]] static QCoro::Task<QList<ModulContract>> getModule();
    [[nodiscard]] static QCoro::Task<Envelope> addModul(ModulContract modul);
    [[nodiscard]] static QCoro::Task<Envelope> updateModul(ModulContract modul);
    [[nodiscard]] static QCoro::Task<Envelope> deleteModul(int id);
};
