#pragma once

#include "models/modul_contract.h"
#include "models/proces_verbal.h"
#include "services/register_endpoints.h"

// PVs with their content and modules, and the PV module catalogue.
class ProceseVerbaleService {
public:
    [[nodiscard]] static QCoro::Task<QList<ProcesVerbal>> getProceseVerbale();
    // The list's whole answer, for a caller that must tell a refusal from an empty list.
    [[nodiscard]] static QCoro::Task<Envelope> getProceseVerbaleAnswer();
    [[nodiscard]] static QCoro::Task<Envelope> addProcesVerbal(ProcesVerbal pv);
    [[nodiscard]] static QCoro::Task<Envelope> updateProcesVerbal(ProcesVerbal pv);
    [[nodiscard]] static QCoro::Task<Envelope> deleteProcesVerbal(int id);
    [[nodiscard]] static QCoro::Task<std::optional<QJsonArray>> getPvContent(int pvId);
    [[nodiscard]] static QCoro::Task<Envelope> getPvContentAnswer(int pvId);
    [[nodiscard]] static QCoro::Task<Envelope> savePvContent(int pvId, QJsonArray continut);
    [[nodiscard]] static QCoro::Task<Envelope> getPvModule(int pvId);
    [[nodiscard]] static QCoro::Task<Envelope> setPvModule(int pvId, QList<ModulOrdine> module);

    [[nodiscard]] static QCoro::Task<QList<ModulContract>> getModule();
    [[nodiscard]] static QCoro::Task<Envelope> addModul(ModulContract modul);
    [[nodiscard]] static QCoro::Task<Envelope> updateModul(ModulContract modul);
    [[nodiscard]] static QCoro::Task<Envelope> deleteModul(int id);
};
