/*
 * The state behind a document's detail screen. The contract, proces-verbal and adresa screens
 * differ only in the DocumentKind they pass in. It holds the record, re-emits the signals of its
 * AttachedModules and AttachedDocuments under its own names, and turns the screen's actions into
 * calls on those two objects. Both children ask m_record for the id each time through a lambda, so
 * they always act on the record currently set. Preview and edit push pages through the navigator
 * and check a guard after each wait.
 */
#include "mechanisms/document_detail.h"

#include "models/app_error.h"
#include "screens/document_kinds.h"
#include "services/contracte_service.h"

#include <QPointer>

DocumentDetailState::DocumentDetailState(Ports ports, const DocumentKind &kind, QObject *parent)
    : QObject(parent), m_ports(ports), m_kind(kind), m_record(kind),
      m_modules(new AttachedModules(
          ports, kind, [this] { return m_record.id(); }, this)),
      m_documents(new AttachedDocuments(
          ports, [this] { return m_record.id(); }, this))
{
    // Re-emitted under the screen's property names, so QML only binds to this object.
    connect(m_modules, &AttachedModules::entriesChanged, this, &DocumentDetailState::moduleChanged);
    connect(m_modules, &AttachedModules::loadingChanged, this, &DocumentDetailState::moduleLoadingChanged);
    connect(m_modules, &AttachedModules::loadedChanged, this, &DocumentDetailState::moduleIncarcateChanged);
    connect(m_modules, &AttachedModules::busyChanged, this, &DocumentDetailState::moduleOcupatChanged);
    connect(m_documents, &AttachedDocuments::listChanged, this, &DocumentDetailState::documenteChanged);
    connect(m_documents, &AttachedDocuments::loadingChanged, this, &DocumentDetailState::documenteLoadingChanged);
}

ContractDetailScreenState::ContractDetailScreenState(Ports ports, QObject *parent)
    : DocumentDetailState(ports, DocumentKinds::contract(), parent)
{}

ProcesVerbalDetailScreenState::ProcesVerbalDetailScreenState(Ports ports, QObject *parent)
    : DocumentDetailState(ports, DocumentKinds::pv(), parent)
{}

AdresaDetailScreenState::AdresaDetailScreenState(Ports ports, QObject *parent)
    : DocumentDetailState(ports, DocumentKinds::adresa(), parent)
{}

void DocumentDetailState::setPagina(int pagina)
{
    if (m_pagina == pagina)
        return;
    m_pagina = pagina;
    Q_EMIT paginaChanged();
}

void DocumentDetailState::setRecord(const QVariantMap &record)
{
    // Setting a record does not reload the modules or documents; _incarcaTot does that.
    m_record.set(record);
    Q_EMIT recordChanged();
}

QString DocumentDetailState::titlu() const
{
    // A record that cannot be read gives an empty title instead of a failed call into the kind.
    return m_record.readable() ? m_kind.detail.titlu(m_record.typed()) : QString();
}

QVariantList DocumentDetailState::randuri() const
{
    QVariantList randuri;
    // A record the register could read always reads again; an empty tab is the fallback.
    if (!m_record.readable())
        return randuri;
    for (const DetailRow &rand : m_kind.detail.randuri(m_record.typed()))
        randuri.append(
            QVariantMap{{QStringLiteral("eticheta"), rand.eticheta}, {QStringLiteral("valoare"), rand.valoare}});
    return randuri;
}

QVariantList DocumentDetailState::module() const
{
    QVariantList module;
    // Only the title and text of each module reach the screen.
    for (const QJsonValue value : m_modules->entries()) {
        const QJsonObject entry = value.toObject();
        module.append(QVariantMap{{QStringLiteral("titlu"), entry.value(QStringLiteral("titlu")).toString()},
                                  {QStringLiteral("continut"), entry.value(QStringLiteral("continut")).toString()}});
    }
    return module;
}

void DocumentDetailState::_incarcaTot()
{
    // A record without an id (never saved) has nothing attached to load.
    if (!m_record.id())
        return;
    _incarcaModule();
    // Only kinds marked cuDocumente have attached documents.
    if (m_kind.detail.cuDocumente)
        _incarcaDocumente();
}

void DocumentDetailState::_incarcaModule()
{
    // The returned task is not awaited: the load runs up to its first suspension and then finishes
    // on its own.
    m_modules->load();
}

void DocumentDetailState::_incarcaDocumente()
{
    m_documents->load();
}

void DocumentDetailState::_adaugaModul()
{
    m_modules->offerCatalogue();
}

void DocumentDetailState::_stergeModul(int pozitie)
{
    m_modules->detachAt(pozitie);
}

void DocumentDetailState::eliminaConfirmat(int pozitie)
{
    m_modules->detachConfirmed(pozitie);
}

void DocumentDetailState::_reordoneazaModule(int pozitieVeche, int pozitieNoua)
{
    // The drop position counts the dragged module's old place.
    m_modules->move(pozitieVeche, pozitieVeche < pozitieNoua ? pozitieNoua - 1 : pozitieNoua);
}

void DocumentDetailState::_adaugaDocument()
{
    m_documents->add();
}

void DocumentDetailState::_stergeDocument(int index)
{
    m_documents->removeAt(index);
}

void DocumentDetailState::_previzualizeaza()
{
    previzualizeaza();
}

QCoro::Task<> DocumentDetailState::previzualizeaza()
{
    // With no modules the preview has nothing to show, so a warning is shown and no page is
    // opened.
    if (m_modules->entries().isEmpty()) {
        m_ports.messenger->show(m_kind.detail.previzualizareRefuzata, MessageKind::Warning);
        co_return;
    }
    QPointer<DocumentDetailState> guard(this);
    QVariant client;
    // A record that cannot be read opens without a client.
    const std::optional<int> clientId = m_record.readable() ? m_kind.detail.clientId(m_record.typed()) : std::nullopt;
    if (clientId) {
        try {
            // The whole client list is fetched and searched by id. A failed request leaves
            // `client` as an empty QVariant.
            const QList<Client> clienti = co_await ContracteService::getClienti();
            for (const Client &candidat : clienti) {
                if (candidat.id == *clientId) {
                    client = QVariant(candidat.toJson().toObject().toVariantMap());
                    break;
                }
            }
        } catch (const AppError &) {
            // Opened without a client, as when none matches.
        }
        // The guard only matters after a wait, which is why it is checked inside this branch.
        if (!guard)
            co_return;
    }
    co_await m_ports.navigator->push(m_kind.pages.preview.name, argumentePrevizualizare(client));
}

QVariantMap DocumentDetailState::argumentePrevizualizare(const QVariant &client) const
{
    // The preview receives the record under the kind's argument name, the modules in their shown
    // order, and the client, which may be empty.
    return {{m_kind.argument, record()},
            {QStringLiteral("module"), m_modules->entries().toVariantList()},
            {QStringLiteral("client"), client}};
}

void DocumentDetailState::_editeaza()
{
    editeaza();
}

QCoro::Task<> DocumentDetailState::editeaza()
{
    QPointer<DocumentDetailState> guard(this);
    const QVariantMap argumente{{m_kind.argument, record()}};
    // A true result from the form page pops the navigator with m_pagina. Any other result, or a
    // destroyed state, leaves the screen as it is.
    const QVariant rezultat = co_await m_ports.navigator->push(m_kind.pages.form.name, argumente);
    if (guard && rezultat.toBool())
        m_ports.navigator->pop(m_pagina, true);
}
