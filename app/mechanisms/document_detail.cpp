#include "mechanisms/document_detail.h"

#include "document/value_formats.h"
#include "models/adresa.h"
#include "models/contract.h"
#include "models/proces_verbal.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

#include <QSet>
#include <variant>

namespace {

const QString gol = QStringLiteral("-");

// "{tip} — {obiect}", the type "-" when missing, the object only when present.
QString categorie(const std::optional<QString> &tip, const std::optional<QString> &obiect)
{
    QString text = tip.value_or(gol);
    if (obiect)
        text += QString::fromUtf8(" — ") + *obiect;
    return text;
}

QString valoare(std::optional<double> suma, const QString &moneda)
{
    return suma ? ValueFormats::shortestDecimal(*suma) + u' ' + moneda : gol;
}

void adaugaObservatii(QList<DetailRow> &randuri, const std::optional<QString> &observatii)
{
    if (observatii && !observatii->isEmpty())
        randuri.append({QString::fromUtf8("Observații"), *observatii});
}

QList<DetailRow> randuriContract(const QJsonObject &json)
{
    const Contract c = Contract::fromJson(json);
    QList<DetailRow> randuri{
        {QString::fromUtf8("Număr contract"), c.numarContract},
        {QStringLiteral("Client"), c.clientDenumire.value_or(gol)},
        {QStringLiteral("Categorie"), categorie(c.categorieTip, c.categorieObiect)},
        {QStringLiteral("Status"), c.statusLabel()},
        {QStringLiteral("Periodicitate"), c.tipPeriodicitate},
        {QString::fromUtf8("Regenerare automată"), c.regenerareAutomata ? QStringLiteral("Da") : QStringLiteral("Nu")},
        {QString::fromUtf8("Data înregistrare"), c.dataInregistrare.value_or(gol)},
        {QString::fromUtf8("Data început"), c.dataInceput},
        {QString::fromUtf8("Data sfârșit"), c.dataSfarsit.value_or(gol)},
        {QStringLiteral("Valoare"), valoare(c.valoareTotala, c.moneda)},
    };
    adaugaObservatii(randuri, c.observatii);
    return randuri;
}

// "Martie 2025"; "-" unless both are present. A month outside 1..12 shows its number.
QString perioada(std::optional<int> luna, std::optional<int> an)
{
    if (!luna || !an)
        return gol;
    const std::optional<QString> nume = ValueFormats::monthName(*luna);
    return (nume && !nume->isEmpty() ? *nume : QString::number(*luna)) + u' ' + QString::number(*an);
}

QList<DetailRow> randuriPv(const QJsonObject &json)
{
    const ProcesVerbal pv = ProcesVerbal::fromJson(json);
    QList<DetailRow> randuri{
        {QString::fromUtf8("Număr PV"), pv.numarPv},
        {QStringLiteral("Data PV"), pv.dataPv},
        {QStringLiteral("Client"), pv.clientDenumire.value_or(gol)},
    };
    if (pv.contractNumar)
        randuri.append({QString::fromUtf8("Contract referință"),
                        *pv.contractNumar + QString::fromUtf8(" — ") + pv.contractTitlu.value_or(QString())});
    randuri.append({QStringLiteral("Categorie"), categorie(pv.categorieTip, pv.categorieObiect)});
    randuri.append(
        {QString::fromUtf8("Perioada referință"), perioada(pv.perioadaReferintaLuna, pv.perioadaReferintaAn)});
    randuri.append({QStringLiteral("Status"), pv.statusLabel()});
    randuri.append({QStringLiteral("Valoare"), valoare(pv.valoareTotala, pv.moneda)});
    adaugaObservatii(randuri, pv.observatii);
    return randuri;
}

QList<DetailRow> randuriAdresa(const QJsonObject &json)
{
    const Adresa a = Adresa::fromJson(json);
    const bool cuDestinatar = a.destinatar && !a.destinatar->isEmpty();
    QList<DetailRow> randuri{
        {QString::fromUtf8("Număr adresă"), a.numarAdresa},
        {QStringLiteral("Data"), a.dataAdresa},
        {QStringLiteral("Subiect"), a.subiect},
        {QStringLiteral("Destinatar"), a.clientDenumire.value_or(a.destinatar.value_or(gol))},
    };
    if (a.clientDenumire && cuDestinatar && *a.destinatar != *a.clientDenumire)
        randuri.append({QStringLiteral("Detalii destinatar"), *a.destinatar});
    randuri.append({QStringLiteral("Categorie"), categorie(a.categorieTip, a.categorieObiect)});
    randuri.append({QStringLiteral("Status"), a.statusLabel()});
    adaugaObservatii(randuri, a.observatii);
    return randuri;
}

const DetailKind contractKind{
    .argument = QStringLiteral("contract"),
    .module = &ContracteService::getContractModule,
    .seteazaModule = &ContracteService::setContractModule,
    .catalog = &ContracteService::getModule,
    .paginaFormular = QStringLiteral("contract-formular"),
    .paginaPrevizualizare = QStringLiteral("contract-previzualizare"),
    .tooltipPrevizualizare = QStringLiteral("Vizionare contract"),
    .textFaraModule = QString::fromUtf8("Niciun modul atașat.\nAdaugă module din biblioteca de capitole."),
    .previzualizareRefuzata = QString::fromUtf8("Adăugați module pentru a previzualiza contractul"),
    .catalogGol = {},
    .cuDocumente = true,
    .titlu = [](const QJsonObject &r) { return r.value(QStringLiteral("titlu")).toString(); },
    .randuri = &randuriContract,
    .clientId = [](const QJsonObject &r) { return std::optional(Contract::fromJson(r).clientId); },
};

const DetailKind pvKind{
    .argument = QStringLiteral("pv"),
    .module = &ProceseVerbaleService::getPvModule,
    .seteazaModule = &ProceseVerbaleService::setPvModule,
    .catalog = &ProceseVerbaleService::getModule,
    .paginaFormular = QStringLiteral("pv-formular"),
    .paginaPrevizualizare = QStringLiteral("pv-previzualizare"),
    .tooltipPrevizualizare = QStringLiteral("Vizionare PV"),
    .textFaraModule = QString::fromUtf8("Niciun modul atașat.\nAdaugă module din biblioteca de capitole."),
    .previzualizareRefuzata = QString::fromUtf8("Adăugați module pentru a previzualiza PV-ul"),
    .catalogGol = QString::fromUtf8("Nu există module în biblioteca PV. Adaugă-le întâi din meniul \"Module PV\"."),
    .cuDocumente = false,
    .titlu = [](const QJsonObject &r) { return r.value(QStringLiteral("titlu")).toString(); },
    .randuri = &randuriPv,
    .clientId = [](const QJsonObject &r) { return std::optional(ProcesVerbal::fromJson(r).clientId); },
};

const DetailKind adresaKind{
    .argument = QStringLiteral("adresa"),
    .module = &AdreseService::getAdresaModule,
    .seteazaModule = &AdreseService::setAdresaModule,
    .catalog = &AdreseService::getModule,
    .paginaFormular = QStringLiteral("adresa-formular"),
    .paginaPrevizualizare = QStringLiteral("adresa-previzualizare"),
    .tooltipPrevizualizare = QString::fromUtf8("Vizionare adresă"),
    .textFaraModule = QString::fromUtf8("Niciun modul atașat.\nAdaugă module din biblioteca de adrese."),
    .previzualizareRefuzata = QString::fromUtf8("Adăugați module pentru a previzualiza adresa"),
    .catalogGol =
        QString::fromUtf8("Nu există module în biblioteca de adrese. Adaugă-le întâi din meniul \"Module adrese\"."),
    .cuDocumente = false,
    .titlu = [](const QJsonObject &r) { return r.value(QStringLiteral("subiect")).toString(); },
    .randuri = &randuriAdresa,
    .clientId = [](const QJsonObject &r) { return Adresa::fromJson(r).clientId; },
};

// An attached entry names its module by `modul_id`, or by `id` when that is missing.
int modulIdAl(const QJsonObject &entry)
{
    const QJsonValue modulId = entry.value(QStringLiteral("modul_id"));
    return JsonFields::intOrZero(entry, modulId.isUndefined() || modulId.isNull() ? QStringLiteral("id")
                                                                                  : QStringLiteral("modul_id"));
}

int pozitiaModulului(const QJsonArray &module, int modulId)
{
    for (qsizetype i = 0; i < module.size(); ++i) {
        if (modulIdAl(module.at(i).toObject()) == modulId)
            return int(i);
    }
    return -1;
}

// The order list of the modules as shown, numbered from 0.
QList<ModulOrdine> ordineAfisata(const QJsonArray &module)
{
    QList<ModulOrdine> ordine;
    for (const QJsonValue entry : module)
        ordine.append({modulIdAl(entry.toObject()), int(ordine.size())});
    return ordine;
}

// The catalogue modules not attached yet, in catalogue order.
QList<ModulContract> neatasate(const QList<ModulContract> &catalog, const QJsonArray &module)
{
    QSet<int> atasate;
    for (const QJsonValue entry : module)
        atasate.insert(modulIdAl(entry.toObject()));
    QList<ModulContract> oferite;
    for (const ModulContract &modul : catalog) {
        if (modul.id && !atasate.contains(*modul.id))
            oferite.append(modul);
    }
    return oferite;
}

struct TipDocument {
    QString valoare;
    QString icon;
};

const QList<TipDocument> &tipuriDocument()
{
    static const QList<TipDocument> tipuri{
        {QStringLiteral("proces_verbal"), QStringLiteral("checklist")},
        {QStringLiteral("act_aditional"), QStringLiteral("filePlus")},
        {QStringLiteral("declaratie"), QStringLiteral("article")},
        {QStringLiteral("anexa"), QStringLiteral("paperclip")},
        {QStringLiteral("alt_document"), QStringLiteral("file")},
    };
    return tipuri;
}

// "Document conex nou": the type, the title (required) and the number.
DialogDraft dialogDocumentNou()
{
    QVariantList tipuri;
    for (const TipDocument &tip : tipuriDocument()) {
        DocumentConex exemplu;
        exemplu.tipDocument = tip.valoare;
        tipuri.append(
            QVariantMap{{QStringLiteral("value"), tip.valoare}, {QStringLiteral("label"), exemplu.tipLabel()}});
    }
    DialogDraft dialog;
    dialog.title = QStringLiteral("Document conex nou");
    dialog.width = 400;
    DraftField tip;
    tip.key = QStringLiteral("tip_document");
    tip.kind = DraftField::Kind::Choice;
    tip.label = QStringLiteral("Tip document");
    tip.value = QStringLiteral("proces_verbal");
    tip.options = tipuri;
    dialog.fields = {tip, DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu *"), {}),
                     DraftField::text(QStringLiteral("numar_document"), QString::fromUtf8("Număr document"), {})};
    dialog.submitText = QString::fromUtf8("Adaugă");
    dialog.check = [](const QVariantMap &valori) {
        QVariantMap erori;
        if (valori.value(QStringLiteral("titlu")).toString().trimmed().isEmpty())
            erori.insert(QStringLiteral("titlu"), QStringLiteral("Obligatoriu"));
        return erori;
    };
    return dialog;
}

// The attached document a confirmed dialog makes: a draft dated today, without a file.
DocumentConex documentNou(int contractId, const QVariantMap &valori, QDate azi)
{
    DocumentConex document;
    document.contractId = contractId;
    document.tipDocument = valori.value(QStringLiteral("tip_document")).toString();
    document.titlu = valori.value(QStringLiteral("titlu")).toString().trimmed();
    document.numarDocument = valori.value(QStringLiteral("numar_document")).toString().trimmed();
    document.dataDocument = azi.toString(Qt::ISODate);
    document.status = QStringLiteral("draft");
    return document;
}

// The add dialog's entries: the module's catalogue position, title and excerpt.
ListChoice alegereModul(const QList<ModulContract> &oferite)
{
    ListChoice alegere;
    alegere.title = QString::fromUtf8("Adaugă modul");
    for (const ModulContract &modul : oferite)
        alegere.entries.append(
            {QString::number(modul.ordine), modul.titlu, DocumentDetailState::extras(modul.continut)});
    return alegere;
}

// The attached modules an answer holds (an empty list when it holds none), or why it holds
// none that can be trusted.
std::variant<QJsonArray, QString> moduleDin(const Envelope &answer)
{
    const QJsonValue data = answer.data();
    if (answer.success() && (data.isArray() || data.isNull() || data.isUndefined()))
        return data.toArray();
    return !answer.success() && !answer.message().isEmpty() ? answer.message()
                                                            : QString::fromUtf8("Modulele nu au putut fi încărcate");
}

QString mesajEroare(const Envelope &answer)
{
    return answer.message().isEmpty() ? QStringLiteral("Eroare") : answer.message();
}

} // namespace

DocumentDetailState::DocumentDetailState(Ports ports, const DetailKind &kind, QObject *parent)
    : QObject(parent), m_ports(ports), m_kind(kind)
{}

ContractDetailScreenState::ContractDetailScreenState(Ports ports, QObject *parent)
    : DocumentDetailState(ports, contractKind, parent)
{}

ProcesVerbalDetailScreenState::ProcesVerbalDetailScreenState(Ports ports, QObject *parent)
    : DocumentDetailState(ports, pvKind, parent)
{}

AdresaDetailScreenState::AdresaDetailScreenState(Ports ports, QObject *parent)
    : DocumentDetailState(ports, adresaKind, parent)
{}

void DocumentDetailState::setPagina(int pagina)
{
    if (m_pagina == pagina)
        return;
    m_pagina = pagina;
    emit paginaChanged();
}

void DocumentDetailState::setRecord(const QVariantMap &record)
{
    m_record = QJsonObject::fromVariantMap(record);
    emit recordChanged();
}

QVariantList DocumentDetailState::randuri() const
{
    QVariantList randuri;
    try {
        for (const DetailRow &rand : m_kind.randuri(m_record))
            randuri.append(
                QVariantMap{{QStringLiteral("eticheta"), rand.eticheta}, {QStringLiteral("valoare"), rand.valoare}});
    } catch (const AppError &) {
        // A record the register could read always reads again; an empty tab is the fallback.
    }
    return randuri;
}

QVariantList DocumentDetailState::module() const
{
    QVariantList module;
    for (const QJsonValue value : m_module) {
        const QJsonObject entry = value.toObject();
        module.append(QVariantMap{{QStringLiteral("titlu"), entry.value(QStringLiteral("titlu")).toString()},
                                  {QStringLiteral("continut"), entry.value(QStringLiteral("continut")).toString()}});
    }
    return module;
}

QVariantList DocumentDetailState::documente() const
{
    QVariantList documente;
    for (const DocumentConex &document : m_documente) {
        const QString subtitlu = QStringList{document.tipLabel(), document.numarDocument.value_or(QString()),
                                             document.dataDocument.value_or(QString())}
                                     .join(QString::fromUtf8(" • "));
        documente.append(QVariantMap{{QStringLiteral("titlu"), document.titlu},
                                     {QStringLiteral("subtitlu"), subtitlu},
                                     {QStringLiteral("icon"), iconDocument(document.tipDocument)},
                                     {QStringLiteral("finalizat"), document.status == QStringLiteral("finalizat")}});
    }
    return documente;
}

QString DocumentDetailState::iconDocument(const QString &tip)
{
    for (const TipDocument &known : tipuriDocument()) {
        if (known.valoare == tip)
            return known.icon;
    }
    return QStringLiteral("file");
}

QString DocumentDetailState::extras(const QString &continut)
{
    return continut.size() > 60 ? continut.left(60) + QStringLiteral("...") : continut;
}

std::optional<int> DocumentDetailState::documentId() const
{
    return JsonFields::lenientInt(m_record, QStringLiteral("id"));
}

void DocumentDetailState::_incarcaTot()
{
    if (!documentId())
        return;
    _incarcaModule();
    if (m_kind.cuDocumente)
        _incarcaDocumente();
}

void DocumentDetailState::_incarcaModule()
{
    incarcaModule();
}

void DocumentDetailState::_incarcaDocumente()
{
    incarcaDocumente();
}

QCoro::Task<> DocumentDetailState::incarcaModule()
{
    const std::optional<int> id = documentId();
    if (!id)
        co_return;
    QPointer<DocumentDetailState> guard(this);
    const int generatie = m_generatie;
    setModuleLoading(true);
    const Envelope atasate = co_await m_kind.module(*id);
    if (!guard)
        co_return;
    std::optional<QList<ModulContract>> catalog;
    try {
        catalog = co_await m_kind.catalog();
    } catch (const AppError &) {
        // The catalogue stays as it was; the add dialog offers what it knew.
    }
    if (!guard)
        co_return;
    // A change made while this load was on its way has a newer list coming.
    if (generatie == m_generatie) {
        std::variant<QJsonArray, QString> module = moduleDin(atasate);
        if (QJsonArray *lista = std::get_if<QJsonArray>(&module)) {
            setModule(std::move(*lista));
            setModuleEroare(std::nullopt);
        } else {
            setModuleEroare(std::get<QString>(module));
        }
        if (catalog)
            m_catalog = std::move(*catalog);
    }
    setModuleLoading(false);
}

QCoro::Task<> DocumentDetailState::incarcaDocumente()
{
    const std::optional<int> id = documentId();
    if (!id)
        co_return;
    QPointer<DocumentDetailState> guard(this);
    setDocumenteLoading(true);
    std::optional<QList<DocumentConex>> documente;
    try {
        documente = co_await ContracteService::getDocumente(*id);
    } catch (const AppError &) {
        // Shown as it was.
    }
    if (!guard)
        co_return;
    if (documente) {
        m_documente = std::move(*documente);
        emit documenteChanged();
    }
    setDocumenteLoading(false);
}

void DocumentDetailState::setModule(QJsonArray module)
{
    m_module = std::move(module);
    emit moduleChanged();
}

void DocumentDetailState::setModuleLoading(bool loading)
{
    if (m_moduleLoading == loading)
        return;
    m_moduleLoading = loading;
    emit moduleLoadingChanged();
}

void DocumentDetailState::setModuleEroare(std::optional<QString> eroare)
{
    const bool incarcate = !eroare;
    const QString text = eroare.value_or(QString());
    if (m_moduleIncarcate == incarcate && m_moduleEroare == text)
        return;
    m_moduleIncarcate = incarcate;
    m_moduleEroare = text;
    emit moduleIncarcateChanged();
}

void DocumentDetailState::setDocumenteLoading(bool loading)
{
    if (m_documenteLoading == loading)
        return;
    m_documenteLoading = loading;
    emit documenteLoadingChanged();
}

void DocumentDetailState::refuzat(const Envelope &answer)
{
    m_ports.messenger->show(mesajEroare(answer), MessageKind::Error);
}

void DocumentDetailState::programeaza(Schimbare schimbare)
{
    const bool ocupat = moduleOcupat();
    m_coada.append(std::move(schimbare));
    if (!ocupat) {
        emit moduleOcupatChanged();
        ruleazaCoada();
    }
}

QCoro::Task<> DocumentDetailState::ruleazaCoada()
{
    QPointer<DocumentDetailState> guard(this);
    m_inCurs = true;
    while (!m_coada.isEmpty()) {
        // A change waiting behind one whose reload failed would send a list the server may no
        // longer hold.
        if (!m_moduleIncarcate) {
            m_coada.clear();
            break;
        }
        const Schimbare urmatoarea = m_coada.takeFirst();
        ++m_generatie;
        co_await urmatoarea();
        if (!guard)
            co_return;
    }
    m_inCurs = false;
    emit moduleOcupatChanged();
}

void DocumentDetailState::_adaugaModul()
{
    if (!m_moduleIncarcate)
        return;
    // The dialog waits for the change on its way, so that it offers what is really free.
    programeaza([this] { return adaugaModul(); });
}

QCoro::Task<> DocumentDetailState::adaugaModul()
{
    if (m_catalog.isEmpty() && !m_kind.catalogGol.isEmpty()) {
        m_ports.messenger->show(m_kind.catalogGol, MessageKind::Warning, 5000);
        co_return;
    }
    const QList<ModulContract> oferite = neatasate(m_catalog, m_module);
    if (oferite.isEmpty()) {
        m_ports.messenger->show(QString::fromUtf8("Toate modulele sunt deja atașate"), MessageKind::Info);
        co_return;
    }
    QPointer<DocumentDetailState> guard(this);
    const std::optional<int> ales = co_await m_ports.dialogs->chooseEntry(alegereModul(oferite));
    if (!guard || !ales || *ales < 0 || *ales >= oferite.size())
        co_return;
    co_await atasaza(*oferite.at(*ales).id);
}

QCoro::Task<> DocumentDetailState::atasaza(int modulId)
{
    QJsonArray module = m_module;
    module.append(QJsonObject{{QStringLiteral("modul_id"), modulId}});
    return trimiteOrdinea(std::move(module), true);
}

void DocumentDetailState::_stergeModul(int pozitie)
{
    if (!m_moduleIncarcate || pozitie < 0 || pozitie >= m_module.size())
        return;
    const int modulId = modulIdAl(m_module.at(pozitie).toObject());
    programeaza([this, modulId] { return detaseaza(modulId); });
}

QCoro::Task<> DocumentDetailState::detaseaza(int modulId)
{
    QJsonArray module = m_module;
    const int pozitie = pozitiaModulului(module, modulId);
    if (pozitie < 0)
        return []() -> QCoro::Task<> { co_return; }();
    module.removeAt(pozitie);
    return trimiteOrdinea(std::move(module), true);
}

void DocumentDetailState::eliminaConfirmat(int pozitie)
{
    if (pozitie < 0 || pozitie >= m_module.size())
        return;
    const QJsonObject modul = m_module.at(pozitie).toObject();
    // The module is named by its id: the list may change while the question is shown.
    [](QPointer<DocumentDetailState> screen, Ports ports, int modulId, QString titlu) -> QCoro::Task<> {
        const bool elimina =
            co_await ports.dialogs->confirm(QString::fromUtf8("Elimină modul"),
                                            QString::fromUtf8("Sigur doriți să eliminați modulul \"%1\"?").arg(titlu),
                                            QStringLiteral("Nu"), QString::fromUtf8("Da, elimină"), true);
        if (!screen || !elimina)
            co_return;
        screen->programeaza([screen, modulId] { return screen->detaseaza(modulId); });
    }(QPointer<DocumentDetailState>(this), m_ports, modulIdAl(modul), modul.value(QStringLiteral("titlu")).toString());
}

void DocumentDetailState::_reordoneazaModule(int pozitieVeche, int pozitieNoua)
{
    if (!m_moduleIncarcate || pozitieVeche < 0 || pozitieVeche >= m_module.size())
        return;
    const int tinta = pozitieVeche < pozitieNoua ? pozitieNoua - 1 : pozitieNoua;
    if (tinta == pozitieVeche)
        return;
    const int modulId = modulIdAl(m_module.at(pozitieVeche).toObject());
    programeaza([this, modulId, tinta] { return mutaModul(modulId, tinta); });
}

QCoro::Task<> DocumentDetailState::mutaModul(int modulId, int pozitie)
{
    QJsonArray module = m_module;
    const int veche = pozitiaModulului(module, modulId);
    if (veche < 0)
        return []() -> QCoro::Task<> { co_return; }();
    const QJsonValue mutat = module.takeAt(veche);
    module.insert(std::clamp<qsizetype>(pozitie, 0, module.size()), mutat);
    // Shown at once; the backend learns the order after.
    setModule(module);
    return trimiteOrdinea(std::move(module), false);
}

QCoro::Task<> DocumentDetailState::trimiteOrdinea(QJsonArray module, bool reincarca)
{
    const std::optional<int> id = documentId();
    if (!id)
        co_return;
    QPointer<DocumentDetailState> guard(this);
    const Envelope answer = co_await m_kind.seteazaModule(*id, ordineAfisata(module));
    if (!guard)
        co_return;
    if (!answer.success())
        refuzat(answer);
    if (reincarca || !answer.success())
        co_await incarcaModule();
}

void DocumentDetailState::_adaugaDocument()
{
    adaugaDocument();
}

QCoro::Task<> DocumentDetailState::adaugaDocument()
{
    const std::optional<int> contractId = documentId();
    if (!contractId)
        co_return;
    const DialogDraft dialog = dialogDocumentNou();
    QPointer<DocumentDetailState> guard(this);
    const std::optional<QVariantMap> valori = co_await m_ports.dialogs->editDraft(dialog);
    if (!guard || !valori)
        co_return;
    const Envelope answer = co_await ContracteService::addDocument(documentNou(*contractId, *valori, m_ports.today()));
    if (!guard)
        co_return;
    if (!answer.success()) {
        refuzat(answer);
        co_return;
    }
    co_await incarcaDocumente();
}

void DocumentDetailState::_stergeDocument(int index)
{
    if (index < 0 || index >= m_documente.size())
        return;
    stergeDocument(m_documente.at(index));
}

QCoro::Task<> DocumentDetailState::stergeDocument(DocumentConex document)
{
    QPointer<DocumentDetailState> guard(this);
    const QString intrebare = QString::fromUtf8("Sigur doriți să ștergeți \"%1\"?").arg(document.titlu);
    const bool confirmat =
        co_await m_ports.dialogs->confirm(QString::fromUtf8("Șterge document"), intrebare, QString::fromUtf8("Nu"),
                                          QString::fromUtf8("Da, șterge"), true);
    if (!guard || !confirmat || !document.id)
        co_return;
    const Envelope answer = co_await ContracteService::deleteDocument(*document.id);
    if (!guard)
        co_return;
    if (!answer.success())
        refuzat(answer);
    co_await incarcaDocumente();
}

void DocumentDetailState::_previzualizeaza()
{
    previzualizeaza();
}

QCoro::Task<> DocumentDetailState::previzualizeaza()
{
    if (m_module.isEmpty()) {
        m_ports.messenger->show(m_kind.previzualizareRefuzata, MessageKind::Warning);
        co_return;
    }
    QPointer<DocumentDetailState> guard(this);
    QVariant client;
    std::optional<int> clientId;
    try {
        clientId = m_kind.clientId(m_record);
    } catch (const AppError &) {
        // Opened without a client.
    }
    if (clientId) {
        try {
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
        if (!guard)
            co_return;
    }
    co_await m_ports.navigator->push(m_kind.paginaPrevizualizare, argumentePrevizualizare(client));
}

QVariantMap DocumentDetailState::argumentePrevizualizare(const QVariant &client) const
{
    return {{m_kind.argument, record()},
            {QStringLiteral("module"), m_module.toVariantList()},
            {QStringLiteral("client"), client}};
}

QVariantMap DocumentDetailState::argumenteFormular() const
{
    return {{m_kind.argument, record()}};
}

void DocumentDetailState::_editeaza()
{
    editeaza();
}

QCoro::Task<> DocumentDetailState::editeaza()
{
    QPointer<DocumentDetailState> guard(this);
    const QVariant rezultat = co_await m_ports.navigator->push(m_kind.paginaFormular, argumenteFormular());
    if (guard && rezultat.toBool())
        m_ports.navigator->pop(m_pagina, true);
}
