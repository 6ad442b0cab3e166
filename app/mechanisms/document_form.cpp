/*
 * Holds the field state shared by the three document forms and runs the page's two asynchronous
 * steps. `_incarcaDate` requests the client, category and contract lists that the kind's `Liste`
 * asks for, fills the three pickers, and then lets the kind fill the fields from the edited
 * record. `_salveaza` merges the kind's `validate()` errors with the required-text and value
 * checks, and sends `submit()` only when no error is left. The form pops its page with true once
 * the server accepts the save. `setValoare` and picker selections each clear their field's error
 * and then call `dupaSchimbare`, so a kind can update dependent fields.
 */
#include "mechanisms/document_form.h"

#include "document/value_formats.h"
#include "models/stored_date.h"
#include "services/contracte_service.h"

#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace {

// The error placed under an empty required text.
const QString obligatoriu = QStringLiteral("Obligatoriu");
// The one field key whose text `toateErorile` also parses as a decimal.
const QString cheieValoare = QStringLiteral("valoare");

// An already finished task with an empty list, so a list the kind does not need goes through the
// same await path as a real request.
template<typename T>
QCoro::Task<QList<T>> nimic()
{
    co_return QList<T>();
}

// Every picker's range reaches the date it starts from.
QDate primaZi(QDate start)
{
    // The range starts at a fixed earliest day, moved back to `start` when `start` is earlier, so
    // the picker can always show its starting date.
    return std::min(QDate(2020, 1, 1), start);
}

QDate ultimaZi(QDate start)
{
    // Likewise the range ends at a fixed latest day, or at `start` if that is later.
    return std::max(QDate(2035, 1, 1), start);
}

} // namespace

DocumentFormState::DocumentFormState(Ports ports, Liste liste, QObject *parent)
    : QObject(parent), m_ports(ports), m_client(this), m_categorie(this), m_contract(this), m_liste(liste)
{
    // The pickers are members parented to this object, so each connection lives exactly as long as
    // the form.
    for (FormPicker *picker : {&m_client, &m_categorie, &m_contract}) {
        connect(picker, &FormPicker::selectieChanged, this, [this, picker] {
            // Maps the picker back to its field key: the key under which its error is stored and
            // that `dupaSchimbare` receives.
            const QString cheie = picker == &m_client      ? QStringLiteral("client")
                                  : picker == &m_categorie ? QStringLiteral("categorie")
                                                           : QStringLiteral("contract");
            // `remove` returns how many entries went, so `eroriChanged` fires only when an error
            // was actually shown.
            if (m_erori.remove(cheie))
                Q_EMIT eroriChanged();
            dupaSchimbare(cheie);
        });
    }
}

void DocumentFormState::setPagina(int pagina)
{
    // Each setter emits only on a real change; QML bindings writing back the same value cause no
    // signal loops.
    if (m_pagina == pagina)
        return;
    m_pagina = pagina;
    Q_EMIT paginaChanged();
}

void DocumentFormState::setEditat(const QVariantMap &editat)
{
    if (m_editat == editat)
        return;
    m_editat = editat;
    Q_EMIT editatChanged();
}

void DocumentFormState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void DocumentFormState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

QVariantMap DocumentFormState::valori() const
{
    // Texts and choices are copied first, then each date field overwrites its key with its shown
    // text, or with its `gol` text when it has no date.
    QVariantMap valori = m_valori;
    for (auto it = m_date.cbegin(); it != m_date.cend(); ++it)
        valori.insert(it.key(),
                      it.value() ? it.value()->toString(QStringLiteral("dd.MM.yyyy")) : m_dateGoale.value(it.key()));
    return valori;
}

QVariantMap DocumentFormState::optiuni() const
{
    QVariantMap optiuni;
    for (auto it = m_alegeri.cbegin(); it != m_alegeri.cend(); ++it) {
        QList<std::pair<QString, QString>> intrari;
        for (const Alegere &alegere : it.value())
            intrari.append({alegere.valoare, alegere.eticheta});
        // Each drop-down receives the field's current text, so `choiceOptions` can keep a stored
        // value that is not in the list.
        optiuni.insert(it.key(), choiceOptions(intrari, text(it.key())));
    }
    return optiuni;
}

// Only stores the definitions and emits nothing; the fields become visible through the
// `valoriChanged` that `incarcaListe` emits after `fill`.
void DocumentFormState::define(QVariantMap valori, QStringList obligatorii, QHash<QString, QList<Alegere>> alegeri)
{
    m_valori = std::move(valori);
    m_obligatorii = std::move(obligatorii);
    m_alegeri = std::move(alegeri);
}

void DocumentFormState::seteaza(const QString &cheie, const QVariant &valoare)
{
    // Setting the same value again emits nothing.
    if (m_valori.value(cheie) == valoare)
        return;
    m_valori.insert(cheie, valoare);
    Q_EMIT valoriChanged();
}

void DocumentFormState::definesteData(const QString &cheie, std::optional<QDate> data, QString gol)
{
    // Defines the date without a signal, whereas `seteazaData` always emits `valoriChanged`, even
    // when the date is unchanged.
    m_date.insert(cheie, data);
    m_dateGoale.insert(cheie, gol);
}

void DocumentFormState::seteazaData(const QString &cheie, std::optional<QDate> data)
{
    m_date.insert(cheie, data);
    Q_EMIT valoriChanged();
}

QDate DocumentFormState::inceputPicker(const QString &) const
{
    return m_ports.today();
}

// Gives nothing both for an empty text and for a text that cannot be read; only `toateErorile`
// tells the two apart.
std::optional<double> DocumentFormState::valoare(const QString &cheie) const
{
    const auto citita = citesteValoare(text(cheie));
    return std::holds_alternative<std::optional<double>>(citita) ? std::get<std::optional<double>>(citita)
                                                                 : std::nullopt;
}

std::optional<QDate> DocumentFormState::dataDin(const std::optional<QString> &text)
{
    return text ? StoredDate::dayOf(*text) : std::nullopt;
}

QString DocumentFormState::iso(QDate data)
{
    return data.toString(QStringLiteral("yyyy-MM-dd"));
}

std::variant<std::optional<double>, QString> DocumentFormState::citesteValoare(const QString &text)
{
    // Trace: "12,5" has a comma only, becomes "12.5" and gives 12.5; "1.234,5" has both separators
    // and gives the error text; "  " trims to empty and gives an empty optional.
    QString numar = text.trimmed();
    if (numar.isEmpty())
        return std::optional<double>();
    const bool punct = numar.contains(QLatin1Char('.'));
    const bool virgula = numar.contains(QLatin1Char(','));
    bool ok = !(punct && virgula);
    numar.replace(QLatin1Char(','), QLatin1Char('.'));
    // When both separators appear, the text is never parsed and `ok` stays false.
    const double valoare = ok ? QLocale::c().toDouble(numar, &ok) : 0;
    if (!ok || !std::isfinite(valoare))
        return QStringLiteral("Valoare invalidă");
    return std::optional(valoare);
}

QString DocumentFormState::textValoare(std::optional<double> valoare)
{
    return valoare ? ValueFormats::shortestDecimal(*valoare) : QString();
}

void DocumentFormState::aplicaListe(QList<Client> clienti, QList<CategorieContract> categorii,
                                    QList<Contract> contracte)
{
    // One list per picker: a moved-from list is not guaranteed to be empty.
    QList<FormPicker::Optiune> optiuniClienti;
    for (const Client &client : clienti)
        optiuniClienti.append(FormPicker::client(client, m_liste.clientDupaLocalitate));
    m_client.setOptiuni(std::move(optiuniClienti));
    QList<FormPicker::Optiune> optiuniCategorii;
    for (const CategorieContract &categorie : categorii)
        optiuniCategorii.append(FormPicker::categorie(categorie));
    m_categorie.setOptiuni(std::move(optiuniCategorii));
    QList<FormPicker::Optiune> optiuniContracte;
    for (const Contract &contract : contracte)
        optiuniContracte.append(FormPicker::contract(contract));
    m_contract.setOptiuni(std::move(optiuniContracte));
    // The contracts are kept whole as well, beyond the picker options built from them.
    m_contracte = std::move(contracte);
}

void DocumentFormState::_incarcaDate()
{
    // `m_loading` already starts true, so on the first load this call emits nothing; it matters
    // for a later reload.
    setLoading(true);
    // Requested together: all three are in flight while the first is awaited.
    QCoro::Task<QList<Client>> clienti = m_liste.clienti ? ContracteService::getClienti() : nimic<Client>();
    QCoro::Task<QList<CategorieContract>> categorii =
        m_liste.categorii ? ContracteService::getCategorii() : nimic<CategorieContract>();
    QCoro::Task<QList<Contract>> contracte = m_liste.contracte ? ContracteService::getContracte() : nimic<Contract>();
    incarcaListe(std::move(clienti), std::move(categorii), std::move(contracte));
}

QCoro::Task<> DocumentFormState::incarcaListe(QCoro::Task<QList<Client>> clienti,
                                              QCoro::Task<QList<CategorieContract>> categorii,
                                              QCoro::Task<QList<Contract>> contracte)
{
    // The page may be destroyed during any of the awaits; after them, nothing is touched unless
    // the guard still holds.
    QPointer<DocumentFormState> guard(this);
    QList<Client> c;
    QList<CategorieContract> k;
    QList<Contract> o;
    std::optional<QString> eroare;
    try {
        // The first failure skips the remaining awaits, and only its text is kept.
        c = co_await std::move(clienti);
        k = co_await std::move(categorii);
        o = co_await std::move(contracte);
    } catch (const AppError &error) {
        eroare = error.text();
    }
    if (!guard)
        co_return;
    if (eroare) {
        m_ports.messenger->show(QString::fromUtf8("Eroare încărcare date: %1").arg(*eroare), MessageKind::Error);
        // After any failure all three lists are emptied, so the pickers never mix loaded and
        // missing lists.
        c.clear();
        k.clear();
        o.clear();
    }
    aplicaListe(std::move(c), std::move(k), std::move(o));
    // The fields are filled only after the pickers have their options, so a `fill` that selects an
    // entry finds it; a failing `fill` is reported, yet the signal still publishes what was
    // filled.
    if (esteEditare()) {
        try {
            fill(QJsonObject::fromVariantMap(m_editat));
        } catch (const AppError &error) {
            m_ports.messenger->show(QString::fromUtf8("Eroare încărcare date: %1").arg(error.text()),
                                    MessageKind::Error);
        }
        Q_EMIT valoriChanged();
    }
    setLoading(false);
}

void DocumentFormState::setValoare(const QString &cheie, const QVariant &valoare)
{
    // The user's edit clears that field's error at once, before the next save checks again.
    if (m_erori.remove(cheie))
        Q_EMIT eroriChanged();
    seteaza(cheie, valoare);
    dupaSchimbare(cheie);
}

void DocumentFormState::_selecteazaData(const QString &cheie)
{
    // The field's own date, or else the kind's starting date, which defaults to today from the
    // ports.
    const QDate start = data(cheie).value_or(inceputPicker(cheie));
    alegeData(cheie, start);
}

QCoro::Task<> DocumentFormState::alegeData(QString cheie, QDate start)
{
    QPointer<DocumentFormState> guard(this);
    const std::optional<QDate> aleasa = co_await m_ports.dialogs->chooseDate(start, primaZi(start), ultimaZi(start));
    // A cancelled picker, or one that returns after the page has closed, changes nothing.
    if (guard && aleasa)
        seteazaData(cheie, *aleasa);
}

QVariantMap DocumentFormState::toateErorile() const
{
    // Order matters: the required-text error replaces a `validate()` error for the same key, and
    // the value's parse error replaces both.
    QVariantMap erori = validate();
    // A text of spaces is no text.
    for (const QString &cheie : m_obligatorii)
        if (text(cheie).trimmed().isEmpty())
            erori.insert(cheie, obligatoriu);
    if (m_valori.contains(cheieValoare)) {
        const auto citita = citesteValoare(text(cheieValoare));
        if (const QString *eroare = std::get_if<QString>(&citita))
            erori.insert(cheieValoare, *eroare);
    }
    return erori;
}

void DocumentFormState::_salveaza()
{
    // While loading, or while a save is in flight, the button does nothing; this refuses a double
    // submit.
    if (m_saving || m_loading)
        return;
    // The new errors replace every old one, including those already cleared by edits.
    m_erori = toateErorile();
    Q_EMIT eroriChanged();
    if (!m_erori.isEmpty()) {
        // Of all errors, only the client's is also shown as a message.
        const QString client = m_erori.value(QStringLiteral("client")).toString();
        if (!client.isEmpty())
            m_ports.messenger->show(client, MessageKind::Error);
        return;
    }
    setSaving(true);
    // The message and the page number are taken now and passed by value, so changes made during
    // the request do not affect what is said or closed.
    trimite(submit(), mesajSalvat(), m_pagina);
}

QCoro::Task<> DocumentFormState::trimite(QCoro::Task<Envelope> request, QString salvat, int pagina)
{
    QPointer<DocumentFormState> guard(this);
    Envelope answer;
    std::optional<QString> eroare;
    try {
        answer = co_await std::move(request);
    } catch (const AppError &error) {
        eroare = error.text();
    }
    if (!guard)
        co_return;
    // Saving is released on every outcome while the page lives, so a failed save can be tried
    // again.
    setSaving(false);
    if (eroare) {
        // A thrown AppError goes through `errorText`; an answer that was received but refused
        // shows the server's own message.
        m_ports.messenger->show(errorText(*eroare), MessageKind::Error);
        co_return;
    }
    if (!answer.success()) {
        m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
        co_return;
    }
    m_ports.messenger->show(salvat, MessageKind::Success);
    // True tells the page below that a record was saved.
    m_ports.navigator->pop(pagina, true);
}
