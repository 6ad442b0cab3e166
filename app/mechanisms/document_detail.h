#pragma once

#include "mechanisms/attached_documents.h"
#include "mechanisms/attached_modules.h"
#include "mechanisms/document_kind.h"
#include "shell/ports.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

// One detail screen: the record as it was handed over, its attached modules (attach, remove,
// reorder by dragging: AttachedModules), its attached documents for contracts
// (AttachedDocuments), and the way to its form and its preview.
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
    [[nodiscard]] QVariantMap record() const { return m_record.json().toVariantMap(); }
    void setRecord(const QVariantMap &record);
    [[nodiscard]] QString titlu() const;
    // Label and value of each details row, in order.
    [[nodiscard]] QVariantList randuri() const;
    // The attached modules as shown: `titlu` and `continut`.
    [[nodiscard]] QVariantList module() const;
    [[nodiscard]] const QJsonArray &moduleAtasate() const { return m_modules->entries(); }
    [[nodiscard]] bool moduleLoading() const { return m_modules->loading(); }
    // The list shown is the one the server answered last: only then may it be attached to,
    // detached from or reordered, since every change sends the whole list and replaces what
    // the server holds.
    [[nodiscard]] bool moduleIncarcate() const { return m_modules->loaded(); }
    // Why the last load of the modules failed; empty once one succeeds.
    [[nodiscard]] QString moduleEroare() const { return m_modules->error(); }
    // A module change is on its way; further changes wait for it.
    [[nodiscard]] bool moduleOcupat() const { return m_modules->busy(); }
    // The attached documents as shown: `titlu`, `subtitlu`, `icon`, `finalizat`.
    [[nodiscard]] QVariantList documente() const { return m_documents->shown(); }
    [[nodiscard]] const QList<DocumentConex> &documenteAtasate() const { return m_documents->list(); }
    [[nodiscard]] bool documenteLoading() const { return m_documents->loading(); }
    [[nodiscard]] bool cuDocumente() const { return m_kind.detail.cuDocumente; }
    [[nodiscard]] QString textFaraModule() const { return m_kind.detail.textFaraModule; }
    [[nodiscard]] QString tooltipPrevizualizare() const { return m_kind.detail.tooltipPrevizualizare; }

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
    [[nodiscard]] static QString iconDocument(const QString &tip) { return AttachedDocuments::icon(tip); }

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
    DocumentDetailState(Ports ports, const DocumentKind &kind, QObject *parent);

private:
    QCoro::Task<> previzualizeaza();
    QCoro::Task<> editeaza();
    // The preview receives the record, the attached entries in order and the client (or null).
    [[nodiscard]] QVariantMap argumentePrevizualizare(const QVariant &client) const;

    Ports m_ports;
    const DocumentKind &m_kind;
    int m_pagina = -1;
    HandedRecord m_record;
    AttachedModules *m_modules;
    AttachedDocuments *m_documents;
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
