#pragma once

#include "models/document_conex.h"
#include "models/modul_contract.h"
#include "services/envelope.h"
#include "services/register_endpoints.h"
#include "shell/ports.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

// One row of a details tab: a label and its value.
struct DetailRow {
    QString eticheta;
    QString valoare;
};

// What sets the detail screens of contracts, PVs and letters apart.
struct DetailKind {
    QString argument; // the key the record travels under between pages: "contract", "pv", "adresa"
    QCoro::Task<Envelope> (*module)(int documentId);
    QCoro::Task<Envelope> (*seteazaModule)(int documentId, QList<ModulOrdine> module);
    QCoro::Task<QList<ModulContract>> (*catalog)();
    QString paginaFormular;
    QString paginaPrevizualizare;
    QString tooltipPrevizualizare;
    QString textFaraModule;
    QString previzualizareRefuzata;
    // The orange message when the catalogue is empty; empty: the "all attached" message.
    QString catalogGol;
    bool cuDocumente = false; // contracts keep their attached documents
    QString (*titlu)(const QJsonObject &record);
    QList<DetailRow> (*randuri)(const QJsonObject &record);
    // The client the preview is given: the contract's and PV's always, a letter's when it has one.
    std::optional<int> (*clientId)(const QJsonObject &record);
};

// One detail screen: the record as it was handed over, its attached modules (attach, remove,
// reorder by dragging), its attached documents for contracts, and the way to its form and its
// preview. Module changes run one after another, each on the list as the one before left it,
// and every order sent numbers the modules 0..n-1 as they are shown.
class DocumentDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use ContractDetailScreenState, ProcesVerbalDetailScreenState or AdresaDetailScreenState")
    Q_PROPERTY(int pagina READ pagina WRITE setPagina NOTIFY paginaChanged)
    Q_PROPERTY(QVariantMap record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString titlu READ titlu NOTIFY recordChanged)
    Q_PROPERTY(QVariantList randuri READ randuri NOTIFY recordChanged)
    Q_PROPERTY(QVariantList module READ module NOTIFY moduleChanged)
    Q_PROPERTY(bool moduleLoading READ moduleLoading NOTIFY moduleLoadingChanged)
    Q_PROPERTY(bool moduleIncarcate READ moduleIncarcate NOTIFY moduleIncarcateChanged)
    Q_PROPERTY(QString moduleEroare READ moduleEroare NOTIFY moduleIncarcateChanged)
    Q_PROPERTY(bool moduleOcupat READ moduleOcupat NOTIFY moduleOcupatChanged)
    Q_PROPERTY(QVariantList documente READ documente NOTIFY documenteChanged)
    Q_PROPERTY(bool documenteLoading READ documenteLoading NOTIFY documenteLoadingChanged)
    Q_PROPERTY(bool cuDocumente READ cuDocumente CONSTANT)
    Q_PROPERTY(QString textFaraModule READ textFaraModule CONSTANT)
    Q_PROPERTY(QString tooltipPrevizualizare READ tooltipPrevizualizare CONSTANT)

public:
    [[nodiscard]] int pagina() const { return m_pagina; }
    void setPagina(int pagina);
    [[nodiscard]] QVariantMap record() const { return m_record.toVariantMap(); }
    void setRecord(const QVariantMap &record);
    [[nodiscard]] QString titlu() const { return m_kind.titlu(m_record); }
    // Label and value of each details row, in order.
    [[nodiscard]] QVariantList randuri() const;
    // The attached modules as shown: `titlu` and `continut`.
    [[nodiscard]] QVariantList module() const;
    [[nodiscard]] const QJsonArray &moduleAtasate() const { return m_module; }
    [[nodiscard]] bool moduleLoading() const { return m_moduleLoading; }
    // The list shown is the one the server answered last: only then may it be attached to,
    // detached from or reordered, since every change sends the whole list and replaces what
    // the server holds.
    [[nodiscard]] bool moduleIncarcate() const { return m_moduleIncarcate; }
    // Why the last load of the modules failed; empty once one succeeds.
    [[nodiscard]] QString moduleEroare() const { return m_moduleEroare; }
    // A module change is on its way; further changes wait for it.
    [[nodiscard]] bool moduleOcupat() const { return m_inCurs || !m_coada.isEmpty(); }
    // The attached documents as shown: `titlu`, `subtitlu`, `icon`, `finalizat`.
    [[nodiscard]] QVariantList documente() const;
    [[nodiscard]] const QList<DocumentConex> &documenteAtasate() const { return m_documente; }
    [[nodiscard]] bool documenteLoading() const { return m_documenteLoading; }
    [[nodiscard]] bool cuDocumente() const { return m_kind.cuDocumente; }
    [[nodiscard]] QString textFaraModule() const { return m_kind.textFaraModule; }
    [[nodiscard]] QString tooltipPrevizualizare() const { return m_kind.tooltipPrevizualizare; }

    // Loads the modules, and the documents of a contract, side by side.
    Q_INVOKABLE void _incarcaTot();
    Q_INVOKABLE void _incarcaModule();
    Q_INVOKABLE void _incarcaDocumente();
    // The "Adaugă modul" dialog with the catalogue modules not yet attached.
    Q_INVOKABLE void _adaugaModul();
    // Detaches the module shown at a position.
    Q_INVOKABLE void _stergeModul(int pozitie);
    // A dragged module dropped: `pozitieNoua` counts the dragged module's old place, so a move
    // down lands at pozitieNoua - 1.
    Q_INVOKABLE void _reordoneazaModule(int pozitieVeche, int pozitieNoua);
    // The Delete key on a module card: asks first, as a key pressed by mistake loses more than
    // a button that had to be found and pressed.
    Q_INVOKABLE void eliminaConfirmat(int pozitie);
    Q_INVOKABLE void _adaugaDocument();
    Q_INVOKABLE void _stergeDocument(int index);
    Q_INVOKABLE void _previzualizeaza();
    // The record's form; when it saves, this page closes with true so that the register reloads.
    Q_INVOKABLE void _editeaza();

    // A document type's icon name, by `tip_document`.
    [[nodiscard]] static QString iconDocument(const QString &tip);
    // A module text as the add dialog shows it: its first 60 characters and "...".
    [[nodiscard]] static QString extras(const QString &continut);

Q_SIGNALS:
    void paginaChanged();
    void recordChanged();
    void moduleChanged();
    void moduleLoadingChanged();
    void moduleIncarcateChanged();
    void moduleOcupatChanged();
    void documenteChanged();
    void documenteLoadingChanged();

protected:
    DocumentDetailState(Ports ports, const DetailKind &kind, QObject *parent);

private:
    using Schimbare = std::function<QCoro::Task<>()>;

    [[nodiscard]] std::optional<int> documentId() const;
    // Runs module changes one after another.
    void programeaza(Schimbare schimbare);
    QCoro::Task<> ruleazaCoada();
    QCoro::Task<> incarcaModule();
    QCoro::Task<> incarcaDocumente();
    QCoro::Task<> adaugaModul();
    QCoro::Task<> atasaza(int modulId);
    QCoro::Task<> detaseaza(int modulId);
    QCoro::Task<> mutaModul(int modulId, int pozitie);
    // Sends the attached modules in their shown order; a refusal is shown and reloads.
    QCoro::Task<> trimiteOrdinea(QJsonArray module, bool reincarca);
    QCoro::Task<> adaugaDocument();
    QCoro::Task<> stergeDocument(DocumentConex document);
    QCoro::Task<> previzualizeaza();
    QCoro::Task<> editeaza();
    // The preview receives the record, the attached entries in order and the client (or null).
    [[nodiscard]] QVariantMap argumentePrevizualizare(const QVariant &client) const;
    [[nodiscard]] QVariantMap argumenteFormular() const;
    void setModule(QJsonArray module);
    void setModuleLoading(bool loading);
    // The outcome of a load: nothing when it succeeded, else why it failed.
    void setModuleEroare(std::optional<QString> eroare);
    void setDocumenteLoading(bool loading);
    void refuzat(const Envelope &answer);

    Ports m_ports;
    const DetailKind &m_kind;
    int m_pagina = -1;
    QJsonObject m_record;
    QJsonArray m_module;
    QList<ModulContract> m_catalog;
    QList<DocumentConex> m_documente;
    bool m_moduleLoading = true;
    bool m_moduleIncarcate = false;
    QString m_moduleEroare;
    bool m_documenteLoading = true;
    // Raised by every module change: a load started before it is out of date.
    int m_generatie = 0;
    QList<Schimbare> m_coada;
    bool m_inCurs = false;
};

class ContractDetailScreenState : public DocumentDetailState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ContractDetailScreenState(QObject *parent = nullptr) : ContractDetailScreenState(Ports::current(), parent)
    {}
    explicit ContractDetailScreenState(Ports ports, QObject *parent = nullptr);
};

class ProcesVerbalDetailScreenState : public DocumentDetailState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ProcesVerbalDetailScreenState(QObject *parent = nullptr)
        : ProcesVerbalDetailScreenState(Ports::current(), parent)
    {}
    explicit ProcesVerbalDetailScreenState(Ports ports, QObject *parent = nullptr);
};

class AdresaDetailScreenState : public DocumentDetailState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AdresaDetailScreenState(QObject *parent = nullptr) : AdresaDetailScreenState(Ports::current(), parent) {}
    explicit AdresaDetailScreenState(Ports ports, QObject *parent = nullptr);
};
