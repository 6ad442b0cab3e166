/*
 * Forwards each ContracteService call to Endpoint or RegisterEndpoints without awaiting it, so
 * each method returns the helper's task. Contracts, clients, categories, services and linked
 * documents each map to their own script and use the shared action names. A contract's content and
 * modules go through one register keyed by "contract_id", and the module catalogue has its own
 * script. The signature, stamp and settings calls all target auth.php with their own actions. No
 * state is kept besides these constants.
 */
#include "services/contracte_service.h"

namespace {

const QString contracte = QStringLiteral("contracte.php");
const QString clienti = QStringLiteral("clienti.php");
const QString categorii = QStringLiteral("categorii.php");
const QString servicii = QStringLiteral("servicii.php");
const QString catalogModule = QStringLiteral("module.php");
const QString documente = QStringLiteral("documente.php");
const QString auth = QStringLiteral("auth.php");
const RegisterEndpoints::Register registru{contracte, QStringLiteral("contract_id")};

// Shared by every entity script, so a change here renames the action for all of them.
const QString actionAdd = QStringLiteral("add");
const QString actionUpdate = QStringLiteral("update");
const QString actionDelete = QStringLiteral("delete");

// The image travels as base64 text under "imagine". Every 3 bytes become 4 characters, so a
// 3000-byte image sends 4000. Latin-1 is enough because base64 is ASCII.
QCoro::Task<Envelope> uploadImage(QString action, QByteArray imagine)
{
    return Endpoint::post(auth, action, {{QStringLiteral("imagine"), QString::fromLatin1(imagine.toBase64())}});
}

} // namespace

QCoro::Task<QList<Contract>> ContracteService::getContracte()
{
    return Endpoint::list<Contract>(contracte);
}

QCoro::Task<Envelope> ContracteService::addContract(Contract contract)
{
    return Endpoint::post(contracte, actionAdd, contract.toJson());
}

QCoro::Task<Envelope> ContracteService::updateContract(Contract contract)
{
    return Endpoint::post(contracte, actionUpdate, contract.toJson());
}

QCoro::Task<Envelope> ContracteService::deleteContract(int id)
{
    return Endpoint::postId(contracte, actionDelete, id);
}

QCoro::Task<std::optional<QJsonArray>> ContracteService::getContractContent(int contractId)
{
    return RegisterEndpoints::getContent(registru, contractId);
}

QCoro::Task<Envelope> ContracteService::saveContractContent(int contractId, QJsonArray continut)
{
    return RegisterEndpoints::saveContent(registru, contractId, continut);
}

QCoro::Task<Envelope> ContracteService::getContractModule(int contractId)
{
    return RegisterEndpoints::getModule(registru, contractId);
}

QCoro::Task<Envelope> ContracteService::setContractModule(int contractId, QList<ModulOrdine> module)
{
    return RegisterEndpoints::setModule(registru, contractId, module);
}

QCoro::Task<QList<Client>> ContracteService::getClienti()
{
    return Endpoint::list<Client>(clienti);
}

QCoro::Task<Envelope> ContracteService::addClient(Client client)
{
    return Endpoint::post(clienti, actionAdd, client.toJson());
}

QCoro::Task<Envelope> ContracteService::updateClient(Client client)
{
    return Endpoint::post(clienti, actionUpdate, client.toJson());
}

QCoro::Task<Envelope> ContracteService::deleteClient(int id)
{
    return Endpoint::postId(clienti, actionDelete, id);
}

// Categories and services have list, add and update calls here; contracts, clients, documents and
// modules also have a delete call.
QCoro::Task<QList<CategorieContract>> ContracteService::getCategorii()
{
    return Endpoint::list<CategorieContract>(categorii);
}

QCoro::Task<Envelope> ContracteService::addCategorie(CategorieContract categorie)
{
    return Endpoint::post(categorii, actionAdd, categorie.toJson());
}

QCoro::Task<Envelope> ContracteService::updateCategorie(CategorieContract categorie)
{
    return Endpoint::post(categorii, actionUpdate, categorie.toJson());
}

QCoro::Task<QList<Serviciu>> ContracteService::getServicii()
{
    return Endpoint::list<Serviciu>(servicii);
}

QCoro::Task<Envelope> ContracteService::addServiciu(Serviciu serviciu)
{
    return Endpoint::post(servicii, actionAdd, serviciu.toJson());
}

QCoro::Task<Envelope> ContracteService::updateServiciu(Serviciu serviciu)
{
    return Endpoint::post(servicii, actionUpdate, serviciu.toJson());
}

QCoro::Task<QList<ModulContract>> ContracteService::getModule()
{
    return RegisterEndpoints::listModule(catalogModule);
}

QCoro::Task<Envelope> ContracteService::addModul(ModulContract modul)
{
    return RegisterEndpoints::addModul(catalogModule, modul);
}

QCoro::Task<Envelope> ContracteService::updateModul(ModulContract modul)
{
    return RegisterEndpoints::updateModul(catalogModule, modul);
}

QCoro::Task<Envelope> ContracteService::deleteModul(int id)
{
    return RegisterEndpoints::deleteModul(catalogModule, id);
}

QCoro::Task<QList<DocumentConex>> ContracteService::getDocumente(int contractId)
{
    // Only the document list is filtered, by the contract id passed as text, e.g. 42 becomes "42".
    return Endpoint::list<DocumentConex>(documente, {{QStringLiteral("contract_id"), QString::number(contractId)}});
}

QCoro::Task<Envelope> ContracteService::addDocument(DocumentConex document)
{
    return Endpoint::post(documente, actionAdd, document.toJson());
}

QCoro::Task<Envelope> ContracteService::deleteDocument(int id)
{
    return Endpoint::postId(documente, actionDelete, id);
}

QCoro::Task<std::optional<QByteArray>> ContracteService::getSemnatura()
{
    // imageOf receives the pending get task rather than its result, and turns the envelope into
    // optional image bytes.
    return Endpoint::imageOf(Endpoint::get(auth, QStringLiteral("get_semnatura")));
}

QCoro::Task<std::optional<QByteArray>> ContracteService::getStampila()
{
    return Endpoint::imageOf(Endpoint::get(auth, QStringLiteral("get_stampila")));
}

QCoro::Task<Envelope> ContracteService::uploadSemnatura(QByteArray imagine)
{
    // The signature and stamp uploads share uploadImage and differ only in the action name.
    return uploadImage(QStringLiteral("upload_semnatura"), imagine);
}

QCoro::Task<Envelope> ContracteService::uploadStampila(QByteArray imagine)
{
    return uploadImage(QStringLiteral("upload_stampila"), imagine);
}

QCoro::Task<Envelope> ContracteService::deleteSemnatura()
{
    // The delete calls send an empty body; the action name alone says what is removed.
    return Endpoint::post(auth, QStringLiteral("delete_semnatura"), {});
}

QCoro::Task<Envelope> ContracteService::deleteStampila()
{
    return Endpoint::post(auth, QStringLiteral("delete_stampila"), {});
}

QCoro::Task<Envelope> ContracteService::getSetari()
{
    return Endpoint::get(auth, QStringLiteral("get_setari"));
}

QCoro::Task<Envelope> ContracteService::setRemindere(bool pornite)
{
    // The flag is sent as a JSON boolean under "remindere_expirare".
    return Endpoint::post(auth, QStringLiteral("set_remindere"), {{QStringLiteral("remindere_expirare"), pornite}});
}

QCoro::Task<Envelope> ContracteService::getContractContentAnswer(int contractId)
{
    // Uses the same register as getContractContent, but the caller gets the full envelope rather
    // than only the content array.
    return RegisterEndpoints::getContentAnswer(registru, contractId);
}
