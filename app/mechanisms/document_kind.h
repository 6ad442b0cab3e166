#pragma once

#include "document/document_source.h"
#include "models/adresa.h"
#include "models/contract.h"
#include "models/modul_contract.h"
#include "models/proces_verbal.h"
#include "services/envelope.h"
#include "services/register_endpoints.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>

// The record of a contract, a PV or a letter.
using DocumentRecord = std::variant<Contract, ProcesVerbal, Adresa>;

// One row of a details tab: a label and its value.
struct DetailRow {
    QString eticheta;
    QString valoare;
};

// A page of a document kind: the name states push it by and the QML view that shows it.
struct KindPage {
    QString name;
    QString view; // a QML file of the Scrivela module
};

// Everything that sets a contract, a PV and a letter apart where the register, the detail page,
// the preview and the page registry meet them: one descriptor per kind (screens/document_kinds),
// read by every mechanism instead of tables of their own.
struct DocumentKind {
    DocumentType type;
    QString argument;    // the key the record travels under between pages: "contract", "pv", "adresa"
    QString destination; // the dashboard destination of its register
    struct Pages {
        KindPage form;
        KindPage detail;
        KindPage preview;
    } pages;

    // The record as the pages hand it over, read into its typed form; AppError when malformed.
    DocumentRecord (*read)(const QJsonObject &json);

    // The backend's calls for the attached modules and the saved content.
    QCoro::Task<Envelope> (*module)(int documentId);
    QCoro::Task<Envelope> (*seteazaModule)(int documentId, QList<ModulOrdine> module);
    QCoro::Task<QList<ModulContract>> (*catalog)();
    QCoro::Task<Envelope> (*continut)(int documentId);
    QCoro::Task<Envelope> (*salveazaContinut)(int documentId, QJsonArray continut);
    // Sends the record with the apply-signature flag and the status a first save of its content gives.
    QCoro::Task<Envelope> (*actualizeaza)(DocumentRecord record, bool aplicaSemnatura);

    // The detail page.
    struct Detail {
        QString (*titlu)(const DocumentRecord &record);
        QList<DetailRow> (*randuri)(const DocumentRecord &record);
        // The client the preview is given: the contract's and PV's always, a letter's when it has one.
        std::optional<int> (*clientId)(const DocumentRecord &record);
        QString tooltipPrevizualizare;
        QString textFaraModule;
        QString previzualizareRefuzata;
        // The orange message when the catalogue is empty; empty: the "all attached" message.
        QString catalogGol;
        bool cuDocumente = false; // contracts keep their attached documents
    } detail;

    // The preview.
    struct Preview {
        QString titlu;
        QString titluIncarcare;
        QString tooltipEditare;
    } preview;

    // The screenshot tool's names for the form of a new document and of the first one.
    struct Screenshots {
        QString newForm;
        QString form;
    } screenshots;
};

// The record a detail or preview page was handed: passed on to the next page as it came, and
// read once into its typed form for everything shown.
class HandedRecord {
public:
    explicit HandedRecord(const DocumentKind &kind);
    void set(const QVariantMap &record);
    [[nodiscard]] const QJsonObject &json() const { return m_json; }
    // The typed record; throws the reader's AppError when the record could not be read.
    [[nodiscard]] const DocumentRecord &typed() const;
    [[nodiscard]] bool readable() const { return m_typed.has_value(); }
    [[nodiscard]] std::optional<int> id() const;

private:
    const DocumentKind &m_kind;
    QJsonObject m_json;
    std::optional<DocumentRecord> m_typed;
    QString m_error;
};
