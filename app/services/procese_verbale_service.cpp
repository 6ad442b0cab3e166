/*
 * Forwards each PV call to a shared helper: the list, add, update and delete calls go to Endpoint
 * against procese_verbale.php, the content and module calls go through RegisterEndpoints with the
 * register that pairs that script with pv_id, and the catalogue calls name module_pv.php. Every
 * method returns the helper's task directly, so a caller awaits it and sees its failures exactly
 * as the helper reports them.
 */
#include "services/procese_verbale_service.h"

namespace {

const QString procese = QStringLiteral("procese_verbale.php");
const QString catalogModule = QStringLiteral("module_pv.php");
// The content and module calls of this file send the PV's id under pv_id through this register.
const RegisterEndpoints::Register registru{procese, QStringLiteral("pv_id")};

} // namespace

QCoro::Task<QList<ProcesVerbal>> ProceseVerbaleService::getProceseVerbale()
{
    return Endpoint::list<ProcesVerbal>(procese);
}

QCoro::Task<Envelope> ProceseVerbaleService::getProceseVerbaleAnswer()
{
    return Endpoint::get(procese, QStringLiteral("list"));
}

QCoro::Task<Envelope> ProceseVerbaleService::addProcesVerbal(ProcesVerbal pv)
{
    // Add and update send the same pv.toJson() body and differ only by action name.
    return Endpoint::post(procese, QStringLiteral("add"), pv.toJson());
}

QCoro::Task<Envelope> ProceseVerbaleService::updateProcesVerbal(ProcesVerbal pv)
{
    return Endpoint::post(procese, QStringLiteral("update"), pv.toJson());
}

QCoro::Task<Envelope> ProceseVerbaleService::deleteProcesVerbal(int id)
{
    return Endpoint::postId(procese, QStringLiteral("delete"), id);
}

QCoro::Task<std::optional<QJsonArray>> ProceseVerbaleService::getPvContent(int pvId)
{
    // Gives only the content array; getPvContentAnswer at the end of the file asks for the same
    // content but keeps the whole envelope.
    return RegisterEndpoints::getContent(registru, pvId);
}

QCoro::Task<Envelope> ProceseVerbaleService::savePvContent(int pvId, QJsonArray continut)
{
    return RegisterEndpoints::saveContent(registru, pvId, continut);
}

QCoro::Task<Envelope> ProceseVerbaleService::getPvModule(int pvId)
{
    return RegisterEndpoints::getModule(registru, pvId);
}

QCoro::Task<Envelope> ProceseVerbaleService::setPvModule(int pvId, QList<ModulOrdine> module)
{
    return RegisterEndpoints::setModule(registru, pvId, module);
}

QCoro::Task<QList<ModulContract>> ProceseVerbaleService::getModule()
{
    // The catalogue calls take the script name, not the register, because they are not tied to one
    // PV's id.
    return RegisterEndpoints::listModule(catalogModule);
}

QCoro::Task<Envelope> ProceseVerbaleService::addModul(ModulContract modul)
{
    return RegisterEndpoints::addModul(catalogModule, modul);
}

QCoro::Task<Envelope> ProceseVerbaleService::updateModul(ModulContract modul)
{
    return RegisterEndpoints::updateModul(catalogModule, modul);
}

QCoro::Task<Envelope> ProceseVerbaleService::deleteModul(int id)
{
    return RegisterEndpoints::deleteModul(catalogModule, id);
}

QCoro::Task<Envelope> ProceseVerbaleService::getPvContentAnswer(int pvId)
{
    return RegisterEndpoints::getContentAnswer(registru, pvId);
}
