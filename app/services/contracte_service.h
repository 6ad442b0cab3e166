/*
 * Declares the backend operations of the contracts side as static coroutines, so the class holds
 * no state and each call is one task to await. Reads of whole collections yield typed record lists
 * such as QList<Contract> or QList<Client>. Writes and deletes yield the backend's Envelope, which
 * the caller checks with success() and shows with errorMessage(). Signature and stamp images come
 * back as optional raw bytes and are uploaded as raw bytes.
 */
#pragma once

#include "models/categorie_contract.h"
#include "models/client.h"
#include "models/contract.h"
#include "models/document_conex.h"
#include "models/modul_contract.h"
#include "models/serviciu.h"
#include "services/register_endpoints.h"

// Every backend script of the contracts side: contracts with their content and modules,
// clients, categories, services, the contract module catalogue, attached documents, and the
// subscriber's signature and stamp images.
class ContracteService {
public:
    [[nodiscard]] static QCoro::Task<QList<Contract>> getContracte();
    [[nodiscard]] static QCoro::Task<Envelope> addContract(Contract contract);
    [[nodiscard]] static QCoro::Task<Envelope> updateContract(Contract contract);
    [[nodiscard]] static QCoro::Task<Envelope> deleteContract(int id);
    // Yields only the saved blocks as an optional array, while getContractContentAnswer yields the
    // whole Envelope, for a caller that also needs the message or success flag.
    [[nodiscard]] static QCoro::Task<std::optional<QJsonArray>> getContractContent(int contractId);
    [[nodiscard]] static QCoro::Task<Envelope> getContractContentAnswer(int contractId);
    // Takes a QJsonArray, the same type getContractContent yields.
    [[nodiscard]] static QCoro::Task<Envelope> saveContractContent(int contractId, QJsonArray continut);
    [[nodiscard]] static QCoro::Task<Envelope> getContractModule(int contractId);
    // Takes ModulOrdine entries, while the catalogue below reads and writes ModulContract.
    [[nodiscard]] static QCoro::Task<Envelope> setContractModule(int contractId, QList<ModulOrdine> module);

    [[nodiscard]] static QCoro::Task<QList<Client>> getClienti();
    [[nodiscard]] static QCoro::Task<Envelope> addClient(Client client);
    [[nodiscard]] static QCoro::Task<Envelope> updateClient(Client client);
    [[nodiscard]] static QCoro::Task<Envelope> deleteClient(int id);

    [[nodiscard]] static QCoro::Task<QList<CategorieContract>> getCategorii();
    [[nodiscard]] static QCoro::Task<Envelope> addCategorie(CategorieContract categorie);
    [[nodiscard]] static QCoro::Task<Envelope> updateCategorie(CategorieContract categorie);

    [[nodiscard]] static QCoro::Task<QList<Serviciu>> getServicii();
    [[nodiscard]] static QCoro::Task<Envelope> addServiciu(Serviciu serviciu);
    [[nodiscard]] static QCoro::Task<Envelope> updateServiciu(Serviciu serviciu);

    [[nodiscard]] static QCoro::Task<QList<ModulContract>> getModule();
    [[nodiscard]] static QCoro::Task<Envelope> addModul(ModulContract modul);
    [[nodiscard]] static QCoro::Task<Envelope> updateModul(ModulContract modul);
    [[nodiscard]] static QCoro::Task<Envelope> deleteModul(int id);

    [[nodiscard]] static QCoro::Task<QList<DocumentConex>> getDocumente(int contractId);
    [[nodiscard]] static QCoro::Task<Envelope> addDocument(DocumentConex document);
    [[nodiscard]] static QCoro::Task<Envelope> deleteDocument(int id);

    // Nothing rather than an Envelope, so a caller cannot tell a refusal from a missing image.
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> getSemnatura();
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> getStampila();
    [[nodiscard]] static QCoro::Task<Envelope> uploadSemnatura(QByteArray imagine);
    [[nodiscard]] static QCoro::Task<Envelope> uploadStampila(QByteArray imagine);
    [[nodiscard]] static QCoro::Task<Envelope> deleteSemnatura();
    [[nodiscard]] static QCoro::Task<Envelope> deleteStampila();

    // The subscriber's settings (`data.remindere_expirare`), and turning the expiry reminders the
    // server mails on or off.
    [[nodiscard]] static QCoro::Task<Envelope> getSetari();
    [[nodiscard]] static QCoro::Task<Envelope> setRemindere(bool pornite);
};
