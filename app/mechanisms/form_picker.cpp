/*
 * Keeps a selected record id and the field's text in step, over a list of offered options. Typing
 * through setText drops the selection as soon as the text no longer equals the selection's display
 * text. selecteaza, alege and goleste set the id and then rewrite the text to that display text
 * through arata. arata filters the suggestion model and emits textChanged only on a real change.
 * setOptiuni rebuilds the cards in the same order as m_optiuni, so a model record index maps
 * straight into m_optiuni.
 */
#include "mechanisms/form_picker.h"

#include "models/categorie_contract.h"
#include "models/client.h"
#include "models/contract.h"

FormPicker::FormPicker(QObject *parent) : QObject(parent), m_sugestii(this)
{
    m_sugestii.setLoading(false);
}

// A linear search by id: null both when nothing is selected and when the selected id is not among
// the current options.
const FormPicker::Optiune *FormPicker::selectie() const
{
    if (!m_id)
        return nullptr;
    for (const Optiune &optiune : m_optiuni)
        if (optiune.id == *m_id)
            return &optiune;
    return nullptr;
}

QString FormPicker::afisareSelectie() const
{
    if (!m_id)
        return {};
    const Optiune *optiune = selectie();
    // A selected id missing from the options still gets a non-empty text naming its number, so
    // setText comparing against it keeps the selection.
    return optiune ? optiune->afisare : QStringLiteral("[nr. %1 — nu mai este în listă]").arg(*m_id);
}

void FormPicker::arata(const QString &text)
{
    // The chosen record's own text offers every record again, for choosing another.
    const bool textulSelectiei = m_id && text == afisareSelectie();
    m_sugestii.filter(textulSelectiei ? QString() : text.trimmed().toLower());
    // Filtering runs even when the text is unchanged, since setOptiuni calls this after replacing
    // the cards.
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void FormPicker::setText(const QString &text)
{
    // The id is dropped before arata runs, so arata then filters by the typed text rather than
    // showing every record.
    if (m_id && text != afisareSelectie()) {
        m_id.reset();
        Q_EMIT selectieChanged();
    }
    arata(text);
}

void FormPicker::setOptiuni(QList<Optiune> optiuni)
{
    m_optiuni = std::move(optiuni);
    QList<ListCard> cards;
    cards.reserve(m_optiuni.size());
    for (const Optiune &optiune : std::as_const(m_optiuni))
        cards.append(optiune.sugestie);
    m_sugestii.setCards(std::move(cards));
    // The selection's display text may change with the new options, for example from the number
    // placeholder to the record's own text.
    if (m_id)
        arata(afisareSelectie());
}

void FormPicker::selecteaza(std::optional<int> id)
{
    const bool changed = m_id != id;
    m_id = id;
    if (changed)
        Q_EMIT selectieChanged();
    arata(afisareSelectie());
}

void FormPicker::alege(int row)
{
    // A negative index means the row shows no record, and the selection stays as it is.
    const int index = m_sugestii.recordAt(row);
    if (index < 0)
        return;
    selecteaza(m_optiuni.at(index).id);
}

void FormPicker::goleste()
{
    selecteaza(std::nullopt);
}

FormPicker::Optiune FormPicker::client(const Client &client, bool cuLocalitate)
{
    QStringList detalii;
    // Example: cif "RO1", no localitate and judet "Cluj" give the detail line "RO1 • Cluj"; empty
    // or absent parts are skipped.
    for (const std::optional<QString> &parte : {client.cif, client.localitate, client.judet})
        if (parte && !parte->isEmpty())
            detalii.append(*parte);
    const bool cuCif = client.cif && !client.cif->isEmpty();
    return {
        .id = client.id.value_or(0),
        .afisare = cuCif ? QStringLiteral("%1 (%2)").arg(client.denumire, *client.cif) : client.denumire,
        .sugestie = {.titlu = client.denumire,
                     .detaliu = detalii.isEmpty() ? std::nullopt : std::optional(detalii.join(QStringLiteral(" • "))),
                     .cautare = cuLocalitate ? searchText({client.denumire, client.cif, client.localitate})
                                             : searchText({client.denumire, client.cif})}};
}

FormPicker::Optiune FormPicker::categorie(const CategorieContract &categorie)
{
    const bool cuObiect = categorie.obiect && !categorie.obiect->isEmpty();
    return {.id = categorie.id.value_or(0),
            .afisare = categorie.toString(),
            .sugestie = {.titlu = categorie.tip,
                         .detaliu = cuObiect ? categorie.obiect : std::nullopt,
                         .cautare = searchText({categorie.tip, categorie.obiect})}};
}

FormPicker::Optiune FormPicker::contract(const Contract &contract)
{
    const QString afisare = QStringLiteral("%1 — %2").arg(contract.numarContract, contract.titlu);
    return {.id = contract.id.value_or(0),
            .afisare = afisare,
            .sugestie = {.titlu = afisare,
                         .detaliu = contract.clientDenumire,
                         .cautare = searchText({contract.numarContract, contract.titlu}),
                         .grupuri = {QString::number(contract.clientId)}}};
}
