/*
 * Defines the three document registers: contracts, PVs and letters. Each one fills a RegisterKind
 * table with its backend calls, card builder, delete texts and duplicate planner, and hands that
 * table to RegisterOf. A duplicate planner returns either a refusal text or a dialog draft with
 * its check, a copie function that turns the submitted values into a new document, and a success
 * text. The PV register adds a monthly generation flow. It asks for a month, rereads contracts and
 * PVs, plans the missing PVs with pvLunare, and posts them one by one, stopping at the first
 * error.
 */
#include "screens/register_screens.h"

#include "screens/document_kinds.h"

#include "document/value_formats.h"
#include "models/status_labels.h"
#include "models/stored_date.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/endpoint.h"
#include "services/procese_verbale_service.h"

using namespace RegisterRules;

namespace {

// Chip values and group names. "toate" is in every card's groups, so the "Toate" chip matches
// every card.
const QString toate = QStringLiteral("toate");
const QString lunar = QStringLiteral("lunar");
const QString expiraCurand = QStringLiteral("expira-curand");
// The format every copy writes its dates in.
const QString isoDate = QStringLiteral("yyyy-MM-dd");

// The register's first line under a title: the number and a second text.
QString rand(const QString &numar, const std::optional<QString> &altul)
{
    // A missing second text leaves the separator hanging, as in "12 • ".
    return QStringLiteral("%1 • %2").arg(numar, altul.value_or(QString()));
}

// The duplicate dialog's number field: required, offered the number after the source's.
DraftField campNumar(const QString &label, const QString &numarSursa)
{
    // The offer comes from numarUrmator. The user may overwrite it; the dialog's check refuses it
    // only when blank.
    return {.key = QStringLiteral("numar"), .label = label, .value = numarUrmator(numarSursa)};
}

// A date row whose picker runs from 2020 to 2040, and always reaches the date it starts from.
DraftField campData(const QString &key, const QString &label, QDate value)
{
    // Example: a start in 2045 moves the picker's end to that date, and one in 2018 moves its
    // start back, so the offered date is always selectable.
    return {.key = key,
            .kind = DraftField::Kind::Date,
            .label = label,
            .value = value,
            .first = std::min(QDate(2020, 1, 1), value),
            .last = std::max(QDate(2040, 1, 1), value)};
}

DialogDraft dialogDuplicare(const QString &titlu, QList<DraftField> fields,
                            std::function<QVariantMap(const QVariantMap &)> alteVerificari = {})
{
    DialogDraft draft{.title = titlu, .fields = std::move(fields), .submitText = QStringLiteral("Duplică")};
    // The extra checks are captured by value inside the draft. The number's error is inserted
    // last, so it replaces any extra error under the same key.
    draft.check = [alteVerificari](const QVariantMap &valori) {
        QVariantMap erori = alteVerificari ? alteVerificari(valori) : QVariantMap();
        // Trimmed, so a number of only spaces counts as missing.
        if (valori.value(QStringLiteral("numar")).toString().trimmed().isEmpty())
            erori.insert(QStringLiteral("numar"), QStringLiteral("Obligatoriu"));
        return erori;
    };
    return draft;
}

QString numarDin(const QVariantMap &valori)
{
    // Trimmed the same way as in the check, so a number that passes is saved without its spaces.
    return valori.value(QStringLiteral("numar")).toString().trimmed();
}

QDate dataDin(const QVariantMap &valori, const QString &key)
{
    // An absent key gives an invalid QDate, whose toString is empty.
    return valori.value(key).toDate();
}

// ---- Contracts -----------------------------------------------------------------------------

QString dataContract(const Contract &c)
{
    // An empty registration date counts as missing, so the register falls back to the start date.
    return c.dataInregistrare && !c.dataInregistrare->isEmpty() ? *c.dataInregistrare : c.dataInceput;
}

QString numarContract(const Contract &c)
{
    return c.numarContract;
}

StergereTexte stergereContract(const Contract &c)
{
    return {.titlu = QStringLiteral("Șterge ciornă"),
            .intrebare =
                QStringLiteral("Sigur doriți să ștergeți contractul \"%1\" (%2)?").arg(c.titlu, c.numarContract),
            .succes = QStringLiteral("Contract șters"),
            .rosu = true};
}

// ---- PVs -----------------------------------------------------------------------------------

QString dataPv(const ProcesVerbal &pv)
{
    return pv.dataPv;
}

QString numarPv(const ProcesVerbal &pv)
{
    return pv.numarPv;
}

StergereTexte stergerePv(const ProcesVerbal &pv)
{
    return {.titlu = QStringLiteral("Șterge proces verbal"),
            .intrebare = QStringLiteral("Sigur doriți să ștergeți PV-ul \"%1\" (%2)?").arg(pv.titlu, pv.numarPv),
            .succes = QStringLiteral("PV șters"),
            .rosu = true,
            .esec = MessageKind::Info};
}

// ---- Letters -------------------------------------------------------------------------------

QString dataAdresa(const Adresa &a)
{
    return a.dataAdresa;
}

QString numarAdresa(const Adresa &a)
{
    return a.numarAdresa;
}

StergereTexte stergereAdresa(const Adresa &a)
{
    return {.titlu = QStringLiteral("Șterge adresă"),
            .intrebare = QStringLiteral("Sigur doriți să ștergeți adresa \"%1\" (%2)?").arg(a.subiect, a.numarAdresa),
            .succes = QStringLiteral("Adresă ștearsă"),
            .rosu = true,
            .esec = MessageKind::Info};
}

} // namespace

// ---- Contracts -----------------------------------------------------------------------------

const RegisterKind<Contract> ContracteListScreenState::kind{
    .incarca = &ContracteService::getContracte,
    .adauga = &ContracteService::addContract,
    .sterge = &ContracteService::deleteContract,
    .document = &DocumentKinds::contract(),
    .data = &dataContract,
    .numar = &numarContract,
    .card = &ContracteListScreenState::buildContract,
    .stergere = &stergereContract,
    .duplicare = &ContracteListScreenState::duplicare,
};

// The last two chips carry an icon. "lunare" and expiraCurand are groups that buildContract adds
// beside the status, so a card can match several chips.
ContracteListScreenState::ContracteListScreenState(Ports ports, QObject *parent)
    : RegisterOf(ports, kind,
                 {.cautareHint = QStringLiteral("Caută contract..."),
                  .textGol = QStringLiteral("Niciun contract găsit"),
                  .chips = {{QStringLiteral("Toate"), toate},
                            {QStringLiteral("Active"), QStringLiteral("activ")},
                            {QStringLiteral("Ciorne"), QStringLiteral("draft")},
                            {QStringLiteral("Expirate"), QStringLiteral("expirat")},
                            {QStringLiteral("Reziliate"), QStringLiteral("reziliat")},
                            {QStringLiteral("Lunare"), QStringLiteral("lunare"), QStringLiteral("calendar")},
                            {QStringLiteral("Expiră curând"), expiraCurand, QStringLiteral("warning")}}},
                 parent)
{}

ListCard ContracteListScreenState::buildContract(const Contract &c, const QDateTime &now)
{
    // The derived status, so an active contract past its end is listed, coloured and grouped as
    // "expirat".
    const QString stare = statusReal(c, now);
    const bool lunara = c.tipPeriodicitate == lunar;
    // formatData leaves an unreadable date as stored.
    QString perioada = formatData(c.dataInceput);
    if (c.dataSfarsit)
        perioada += QStringLiteral(" → ") + formatData(*c.dataSfarsit);
    // On the period's line, which every card has, so that the card keeps its two lines.
    if (c.regeneratDinId)
        perioada += QStringLiteral(" • Regenerat automat din %1").arg(c.regeneratDinNumar.value_or(QString()));
    const std::optional<QDate> inceput = StoredDate::dayOf(c.dataInceput);
    // Set only for an active, not yet ended contract with 30 or fewer days left; the card then
    // joins expiraCurand and shows the warning.
    const std::optional<int> zile = zileRamase(c, now);
    // Example: a monthly active contract ending in 10 days has the groups toate, activ, lunare and
    // expira-curand.
    QStringList grupuri{toate, stare};
    if (lunara)
        grupuri.append(QStringLiteral("lunare"));
    if (zile)
        grupuri.append(expiraCurand);
    // The month label needs a readable start. Deletion follows the stored status, not the derived
    // one.
    return {
        .titlu = c.titlu,
        .detaliu = rand(c.numarContract, c.clientDenumire) + QLatin1Char('\n') + perioada,
        .cautare = searchText({c.titlu, c.numarContract, c.clientDenumire, c.categorieObiect, c.categorieTip}),
        .stare = StatusLabels::contract(stare),
        .culoare = culoareContract(stare),
        .eticheta = lunara && inceput ? lunaAn(*inceput) : QString(),
        .avertizare = zile ? expiraIn(*zile) : QString(),
        .duplicare = lunara ? QStringLiteral("Duplică pe luna următoare") : QStringLiteral("Duplică"),
        .stergibil = c.status == QStringLiteral("draft"),
        .grupuri = grupuri,
    };
}

std::variant<Duplicare<Contract>, QString> ContracteListScreenState::duplicare(const Contract &sursa, QDate azi)
{
    // The rules read the days as the app reads them: a time with a zone counts on its UTC day.
    const std::optional<QDate> inceput = StoredDate::dayOf(sursa.dataInceput);
    // An end that exists but cannot be read is passed as an empty string, so the rules still learn
    // that the contract has an end.
    const std::optional<QDate> sfarsit = sursa.dataSfarsit ? StoredDate::dayOf(*sursa.dataSfarsit) : std::nullopt;
    const auto zi = [](std::optional<QDate> data) {
        return data ? data->toString(isoDate).toStdString() : std::string();
    };
    const bool lunara = sursa.tipPeriodicitate == lunar;
    // The rules receive the number, the days as yyyy-MM-dd text, the monthly flag, the stored
    // regeneration month and year, and today. An empty result means the source cannot be
    // duplicated.
    const std::optional<DuplicateRules::Copy> oferta =
        DuplicateRules::duplicateOffer({.number = sursa.numarContract.toStdString(),
                                        .start = zi(inceput),
                                        .end = sursa.dataSfarsit ? std::optional(zi(sfarsit)) : std::nullopt,
                                        .monthly = lunara,
                                        .periodMonth = sursa.lunaRegenerare,
                                        .periodYear = sursa.anRegenerare},
                                       ruleDay(azi));
    // The text alternative is the refusal shown instead of a dialog.
    if (!oferta)
        return QStringLiteral("Datele contractului nu pot fi citite; contractul nu poate fi duplicat");

    const QDate start = fromRuleDay(oferta->start);
    const std::optional<QDate> end = oferta->end ? std::optional(fromRuleDay(*oferta->end)) : std::nullopt;

    // Number, registration date and start date; an end row is added only when the offer has an
    // end.
    QList<DraftField> fields{campNumar(QStringLiteral("Număr contract *"), sursa.numarContract),
                             campData(QStringLiteral("data_inregistrare"), QStringLiteral("Data înregistrare"),
                                      fromRuleDay(oferta->registered)),
                             campData(QStringLiteral("data_inceput"), QStringLiteral("Data început"), start)};
    if (end)
        fields.append(campData(QStringLiteral("data_sfarsit"), QStringLiteral("Data sfârșit"), *end));
    // A monthly copy names its month in the title, as lunaAn(start) gives it.
    const QString titlu =
        lunara ? QStringLiteral("Duplică contract pe %1").arg(lunaAn(start)) : QStringLiteral("Duplică contract");
    // Runs only when the end row exists. An end before the start is refused on that row; an end on
    // the same day is allowed.
    DialogDraft dialog = dialogDuplicare(titlu, fields, [](const QVariantMap &valori) {
        QVariantMap erori;
        const QVariant end = valori.value(QStringLiteral("data_sfarsit"));
        if (end.isValid() && end.toDate() < dataDin(valori, QStringLiteral("data_inceput")))
            erori.insert(QStringLiteral("data_sfarsit"), QStringLiteral("Data sfârșit este înaintea datei de început"));
        return erori;
    });

    // The source is captured by value, so copie does not depend on the source record surviving
    // until the dialog is submitted.
    return Duplicare<Contract>{
        .dialog = std::move(dialog),
        .copie =
            [sursa, cuSfarsit = end.has_value()](const QVariantMap &valori) {
                const QDate start = dataDin(valori, QStringLiteral("data_inceput"));
                // cuSfarsit ignores any end value when the dialog had no end row.
                const QVariant end = cuSfarsit ? valori.value(QStringLiteral("data_sfarsit")) : QVariant();
                // Only the fields below are set. The copy has no id and no regenerated-from link,
                // and any other field keeps Contract's defaults.
                Contract copie;
                copie.clientId = sursa.clientId;
                copie.categorieId = sursa.categorieId;
                copie.titlu = sursa.titlu;
                copie.tipPeriodicitate = sursa.tipPeriodicitate;
                copie.regenerareAutomata = sursa.regenerareAutomata;
                copie.valoareTotala = sursa.valoareTotala;
                copie.moneda = sursa.moneda;
                copie.observatii = sursa.observatii;
                copie.numarContract = numarDin(valori);
                copie.dataInregistrare = dataDin(valori, QStringLiteral("data_inregistrare")).toString(isoDate);
                copie.dataInceput = start.toString(isoDate);
                if (end.isValid())
                    copie.dataSfarsit = end.toDate().toString(isoDate);
                // The regeneration month and year follow the chosen start, not the source's.
                copie.lunaRegenerare = start.month();
                copie.anRegenerare = start.year();
                // The status is the one DuplicateRules names for copies.
                copie.status =
                    QString::fromUtf8(DuplicateRules::copyStatus.data(), qsizetype(DuplicateRules::copyStatus.size()));
                copie.aplicaSemnatura = false;
                return copie;
            },
        .succes =
            [](const QVariantMap &valori) {
                // The message names the month of the chosen start.
                return QStringLiteral("Contract duplicat pentru %1")
                    .arg(lunaAn(dataDin(valori, QStringLiteral("data_inceput"))));
            },
    };
}

// ---- PVs -----------------------------------------------------------------------------------

const RegisterKind<ProcesVerbal> ProceseVerbaleListScreenState::kind{
    .incarca = &ProceseVerbaleService::getProceseVerbale,
    .adauga = &ProceseVerbaleService::addProcesVerbal,
    .sterge = &ProceseVerbaleService::deleteProcesVerbal,
    .document = &DocumentKinds::pv(),
    .data = &dataPv,
    .numar = &numarPv,
    .card = &ProceseVerbaleListScreenState::buildPv,
    .stergere = &stergerePv,
    .duplicare = &ProceseVerbaleListScreenState::duplicare,
};

ProceseVerbaleListScreenState::ProceseVerbaleListScreenState(Ports ports, QObject *parent)
    : RegisterOf(ports, kind,
                 {.cautareHint = QStringLiteral("Caută proces verbal..."),
                  .textGol = QStringLiteral("Niciun proces verbal"),
                  .chips = {{QStringLiteral("Toate"), toate},
                            {QStringLiteral("Ciorne"), QStringLiteral("draft")},
                            {QStringLiteral("Finalizate"), QStringLiteral("finalizat")},
                            {QStringLiteral("Trimise"), QStringLiteral("trimis")}}},
                 parent)
{}

// A PV has no derived status, so the time is not used.
ListCard ProceseVerbaleListScreenState::buildPv(const ProcesVerbal &pv, const QDateTime &)
{
    QString cand = formatData(pv.dataPv);
    // The linked contract's number is appended only when the PV has one.
    if (pv.contractNumar)
        cand += QStringLiteral(" • Contract ") + *pv.contractNumar;
    return {
        .titlu = pv.titlu,
        .detaliu = rand(pv.numarPv, pv.clientDenumire) + QLatin1Char('\n') + cand,
        .cautare = searchText({pv.titlu, pv.numarPv, pv.clientDenumire, pv.contractNumar}),
        .stare = StatusLabels::procesVerbal(pv.status),
        .culoare = culoareProcesVerbal(pv.status),
        .duplicare = QStringLiteral("Duplică"),
        .stergibil = pv.status == QStringLiteral("draft"),
        .grupuri = {toate, pv.status},
    };
}

std::variant<Duplicare<ProcesVerbal>, QString> ProceseVerbaleListScreenState::duplicare(const ProcesVerbal &sursa,
                                                                                        QDate azi)
{
    std::optional<int> luna = sursa.perioadaReferintaLuna;
    std::optional<int> an = sursa.perioadaReferintaAn;
    // The period advances only when both its month and year are set. Otherwise today is offered
    // and no period note appears.
    const bool perioada = luna && an;
    QDate data = azi;
    if (perioada) {
        // December rolls over to January of the next year: 12/2024 becomes 1/2025.
        if (*luna == 12) {
            luna = 1;
            an = *an + 1;
        } else {
            luna = *luna + 1;
        }
        // The source's day in the new month; a day the month lacks rolls into the next one.
        const int zi = StoredDate::dayOf(sursa.dataPv).value_or(azi).day();
        // Example: a source dated the 31st, with the new period 4/2025, gives 1 April plus 30
        // days, which is 1 May 2025.
        const QDate oferita = QDate(*an, *luna, 1).addDays(zi - 1);
        // A month or year that cannot make a date leaves today as the offer.
        if (oferita.isValid())
            data = oferita;
    }
    QList<DraftField> fields{campNumar(QStringLiteral("Număr PV nou *"), sursa.numarPv),
                             campData(QStringLiteral("data_pv"), QStringLiteral("Data PV"), data)};
    // The note only displays the advanced period; being a Note, it carries no value into the
    // dialog's map.
    if (perioada) {
        fields.append(
            {.key = QStringLiteral("perioada"),
             .kind = DraftField::Kind::Note,
             .label = QStringLiteral("Perioadă referință: luna %1 / %2 (auto-incrementat)").arg(*luna).arg(*an)});
    }
    return Duplicare<ProcesVerbal>{
        .dialog = dialogDuplicare(QStringLiteral("Duplică proces verbal"), fields),
        .copie =
            [sursa, luna, an](const QVariantMap &valori) {
                ProcesVerbal copie;
                copie.clientId = sursa.clientId;
                copie.categorieId = sursa.categorieId;
                copie.contractId = sursa.contractId;
                copie.titlu = sursa.titlu;
                copie.valoareTotala = sursa.valoareTotala;
                copie.moneda = sursa.moneda;
                copie.observatii = sursa.observatii;
                copie.numarPv = numarDin(valori);
                copie.dataPv = dataDin(valori, QStringLiteral("data_pv")).toString(isoDate);
                copie.perioadaReferintaLuna = luna;
                copie.perioadaReferintaAn = an;
                // A duplicated PV always starts as a draft.
                copie.status = QStringLiteral("draft");
                copie.aplicaSemnatura = false;
                return copie;
            },
        .succes = [](const QVariantMap &) { return QStringLiteral("PV duplicat"); },
    };
}

namespace {

// The month dialog: a month and a year, the previous month offered.
DialogDraft dialogLuna(QDate oferita)
{
    QList<std::pair<QString, QString>> luni;
    for (int luna = 1; luna <= 12; ++luna)
        luni.append({QString::number(luna), ValueFormats::monthName(luna).value_or(QString())});
    QList<std::pair<QString, QString>> ani;
    // Years run from five before to one after the offered year: 2025 gives 2020 to 2026.
    for (int an = oferita.year() - 5; an <= oferita.year() + 1; ++an)
        ani.append({QString::number(an), QString::number(an)});
    return {.title = QStringLiteral("Generează PV-urile lunii"),
            .icon = QStringLiteral("calendar"),
            .fields = {{.key = QStringLiteral("luna"),
                        .kind = DraftField::Kind::Choice,
                        .label = QStringLiteral("Luna"),
                        .value = QString::number(oferita.month()),
                        .options = choiceOptions(luni, QString::number(oferita.month())),
                        .half = true},
                       {.key = QStringLiteral("an"),
                        .kind = DraftField::Kind::Choice,
                        .label = QStringLiteral("Anul"),
                        .value = QString::number(oferita.year()),
                        .options = choiceOptions(ani, QString::number(oferita.year())),
                        .half = true},
                       DraftField::box(QStringLiteral("Se creează câte o ciornă de proces verbal pentru fiecare "
                                                      "contract lunar activ în luna aleasă care nu are încă unul."),
                                       QStringLiteral("info"), QStringLiteral("grey"))},
            .submitText = QStringLiteral("Generează")};
}

QString rezultatGenerare(qsizetype generate, int existente)
{
    // One takes the singular form; 0 and any other count take the plural, as in "0 procese verbale
    // generate".
    const QString facute = generate == 1 ? QStringLiteral("1 proces verbal generat")
                                         : QStringLiteral("%1 procese verbale generate").arg(generate);
    const QString erau =
        existente == 1 ? QStringLiteral("1 exista deja") : QStringLiteral("%1 existau deja").arg(existente);
    return facute + QStringLiteral(", ") + erau;
}

} // namespace

ProceseVerbaleListScreenState::PvLunare ProceseVerbaleListScreenState::pvLunare(const QList<Contract> &contracte,
                                                                                const QList<ProcesVerbal> &pvuri,
                                                                                QDate luna, QDate azi)
{
    // Only the month and year matter; the day is normalised to the 1st.
    const QDate primaZi(luna.year(), luna.month(), 1);
    // The newest PV as the register lists it: the latest date, then the number order.
    const ProcesVerbal *celMaiNou = nullptr;
    for (const ProcesVerbal &pv : pvuri) {
        // Dates are compared as text, which orders yyyy-MM-dd strings by day. A tie goes to
        // numarInainte, which prefers the larger whole number.
        if (!celMaiNou || pv.dataPv > celMaiNou->dataPv ||
            (pv.dataPv == celMaiNou->dataPv && numarInainte(pv.numarPv, celMaiNou->numarPv)))
            celMaiNou = &pv;
    }
    // With no PV at all, numbering starts after "0".
    QString numar = celMaiNou ? celMaiNou->numarPv : QStringLiteral("0");

    PvLunare rezultat;
    for (const Contract &contract : contracte) {
        // Only active monthly contracts with an id and a period reaching into the chosen month get
        // a PV.
        if (!contract.id || contract.tipPeriodicitate != lunar || contract.status != QStringLiteral("activ") ||
            !cuprindeLuna(contract, primaZi))
            continue;
        // A PV already linked to this contract for this period is counted and not made again, so
        // rerunning the same month creates nothing.
        const bool are = std::any_of(pvuri.begin(), pvuri.end(), [&](const ProcesVerbal &pv) {
            return pv.contractId == contract.id && pv.perioadaReferintaLuna == primaZi.month() &&
                   pv.perioadaReferintaAn == primaZi.year();
        });
        if (are) {
            ++rezultat.existente;
            continue;
        }
        // Each new PV takes the number after the previous one, so a batch is numbered
        // consecutively from the newest PV's number.
        numar = numarUrmator(numar);
        ProcesVerbal pv;
        pv.clientId = contract.clientId;
        pv.categorieId = contract.categorieId;
        pv.contractId = contract.id;
        pv.numarPv = numar;
        pv.titlu = QStringLiteral("Proces verbal – %1").arg(contract.titlu);
        // Dated today, while its reference period is the chosen month.
        pv.dataPv = azi.toString(isoDate);
        pv.perioadaReferintaLuna = primaZi.month();
        pv.perioadaReferintaAn = primaZi.year();
        pv.valoareTotala = contract.valoareTotala;
        pv.moneda = contract.moneda;
        pv.status = QStringLiteral("draft");
        pv.aplicaSemnatura = false;
        rezultat.noi.append(pv);
    }
    return rezultat;
}

QString ProceseVerbaleListScreenState::textGenerare() const
{
    return QStringLiteral("Generează PV-urile lunii");
}

void ProceseVerbaleListScreenState::_genereaza()
{
    // Ignores a press while a generation, or its month dialog, is already open.
    if (m_genereaza)
        return;
    genereaza();
}

QCoro::Task<> ProceseVerbaleListScreenState::genereaza()
{
    QPointer<ProceseVerbaleListScreenState> screen(this);
    // Copied so that nothing after an await reads a member. The posting loop keeps running even if
    // the screen is destroyed; only the final report checks the screen again.
    const Ports ports = m_ports;
    // Set before the dialog, so a second press is ignored while it is open.
    m_genereaza = true;
    const QDate azi = ports.today();
    const std::optional<QVariantMap> valori =
        co_await ports.dialogs->editDraft(dialogLuna(QDate(azi.year(), azi.month(), 1).addMonths(-1)));
    if (!screen)
        co_return;
    // Cancelling clears the flag and does nothing else.
    if (!valori) {
        m_genereaza = false;
        co_return;
    }
    const QDate luna(valori->value(QStringLiteral("an")).toInt(), valori->value(QStringLiteral("luna")).toInt(), 1);
    // The PVs are read afresh, and a refused list stops everything: a list taken for empty would
    // make every PV again.
    PvLunare plan;
    QString eroare;
    try {
        // Both requests are created before either is awaited, so they can be in flight together.
        QCoro::Task<QList<Contract>> cerereContracte = ContracteService::getContracte();
        QCoro::Task<Envelope> cererePv = ProceseVerbaleService::getProceseVerbaleAnswer();
        const QList<Contract> contracte = co_await std::move(cerereContracte);
        const Envelope pvuri = co_await std::move(cererePv);
        // A refused PV list leaves the plan empty and records the error, so nothing is posted.
        if (pvuri.success())
            plan = pvLunare(contracte, Endpoint::records<ProcesVerbal>(pvuri), luna, azi);
        else
            eroare = pvuri.messageOr(QStringLiteral("procesele verbale nu au putut fi citite"));
    } catch (const AppError &error) {
        eroare = error.text();
    }
    qsizetype generate = 0;
    // Posting stops at the first refusal or exception; PVs already posted stay.
    for (const ProcesVerbal &pv : std::as_const(plan.noi)) {
        if (!eroare.isEmpty())
            break;
        try {
            const Envelope answer = co_await ProceseVerbaleService::addProcesVerbal(pv);
            if (answer.success())
                ++generate;
            else
                eroare = answer.errorMessage();
        } catch (const AppError &error) {
            eroare = error.text();
        }
    }
    // The screen is checked only here, after all posting, before it is touched again.
    if (!screen)
        co_return;
    m_genereaza = false;
    // Full success is green. An error shows the counts and the error, in orange when some PVs were
    // made and in red when none were.
    if (eroare.isEmpty())
        ports.messenger->show(rezultatGenerare(generate, plan.existente), MessageKind::Success);
    else
        ports.messenger->show(
            QStringLiteral("%1; %2").arg(rezultatGenerare(generate, plan.existente), errorText(eroare)),
            generate > 0 ? MessageKind::Warning : MessageKind::Error);
    // The register reloads only when something was created.
    if (generate > 0)
        _incarca();
}

// ---- Letters -------------------------------------------------------------------------------

const RegisterKind<Adresa> AdreseListScreenState::kind{
    .incarca = &AdreseService::getAdrese,
    .adauga = &AdreseService::addAdresa,
    .sterge = &AdreseService::deleteAdresa,
    .document = &DocumentKinds::adresa(),
    .data = &dataAdresa,
    .numar = &numarAdresa,
    .card = &AdreseListScreenState::buildAdresa,
    .stergere = &stergereAdresa,
    .duplicare = &AdreseListScreenState::duplicare,
};

AdreseListScreenState::AdreseListScreenState(Ports ports, QObject *parent)
    : RegisterOf(ports, kind,
                 {.cautareHint = QStringLiteral("Caută adresă..."),
                  .textGol = QStringLiteral("Nicio adresă"),
                  .chips = {{QStringLiteral("Toate"), toate},
                            {QStringLiteral("Ciorne"), QStringLiteral("draft")},
                            {QStringLiteral("Trimise"), QStringLiteral("trimisa")},
                            {QStringLiteral("Arhivate"), QStringLiteral("arhivata")}}},
                 parent)
{}

// A letter has no derived status, so the time is not used.
ListCard AdreseListScreenState::buildAdresa(const Adresa &a, const QDateTime &)
{
    // The client's name wins over the free-text recipient, which may also be missing.
    const QString catre = a.clientDenumire ? *a.clientDenumire : a.destinatar.value_or(QString());
    // The letter's date is shown as stored here, not through formatData.
    return {
        .titlu = a.subiect,
        .detaliu = rand(a.numarAdresa, a.dataAdresa) + QLatin1Char('\n') + catre,
        .cautare = searchText({a.subiect, a.numarAdresa, a.clientDenumire, a.destinatar}),
        .stare = StatusLabels::adresa(a.status),
        .culoare = culoareAdresa(a.status),
        .duplicare = QStringLiteral("Duplică"),
        .stergibil = a.status == QStringLiteral("draft"),
        .grupuri = {toate, a.status},
    };
}

std::variant<Duplicare<Adresa>, QString> AdreseListScreenState::duplicare(const Adresa &sursa, QDate azi)
{
    // Offers today's date and the number after the source's.
    const QList<DraftField> fields{campNumar(QStringLiteral("Număr adresă nouă *"), sursa.numarAdresa),
                                   campData(QStringLiteral("data_adresa"), QStringLiteral("Data adresă"), azi)};
    return Duplicare<Adresa>{
        .dialog = dialogDuplicare(QStringLiteral("Duplică adresă"), fields),
        .copie =
            [sursa](const QVariantMap &valori) {
                // Copies the client, category, subject, recipient and notes; the copy always
                // starts as a draft with the signature off.
                Adresa copie;
                copie.clientId = sursa.clientId;
                copie.categorieId = sursa.categorieId;
                copie.subiect = sursa.subiect;
                copie.destinatar = sursa.destinatar;
                copie.observatii = sursa.observatii;
                copie.numarAdresa = numarDin(valori);
                copie.dataAdresa = dataDin(valori, QStringLiteral("data_adresa")).toString(isoDate);
                copie.status = QStringLiteral("draft");
                copie.aplicaSemnatura = false;
                return copie;
            },
        .succes = [](const QVariantMap &) { return QStringLiteral("Adresă duplicată"); },
    };
}
