/*
 * Backs a register list screen with its filter chips, page opening with reload, duplication and a
 * day-change timer. The selected filter lives in `m_filtru` and is mirrored into `m_model`, which
 * narrows the shown cards. `urmaresteZiua` arms the single-shot `m_ziNoua`; when it fires it
 * either rebuilds the cards through `refaCardurile` or arms itself again for the same day.
 * Duplication runs in order: `creeazaCopia` awaits the add call, takes the new id through `idNou`,
 * reads the source's modules through `ordineModule`, and hands them to the copy.
 */
#include "mechanisms/register_state.h"

#include <QJsonArray>

RegisterListState::RegisterListState(Ports ports, const DocumentKind &document, Texte texte, QObject *parent)
    : ListScreenState(ports, parent), m_texte(std::move(texte)), m_export(ports, document)
{
    // `m_filtru` already holds its default value here, so the model starts with the same group the
    // `filtru` property reports.
    m_model.setGrup(m_filtru);
    // The timer is single-shot because each arming computes a fresh delay; `urmaresteZiua` is what
    // starts it again.
    m_ziNoua.setSingleShot(true);
    connect(&m_ziNoua, &QTimer::timeout, this, [this] {
        // If the day has not changed yet, the one-hour cap ran out before midnight, so the timer
        // is armed again for the same day instead of rebuilding.
        if (m_ports.today() != m_ziCardurilor)
            refaCardurile();
        else
            urmaresteZiua(m_ziCardurilor);
    });
}

void RegisterListState::urmaresteZiua(QDate ziCardurilor)
{
    m_ziCardurilor = ziCardurilor;
    // Looked at again within the hour: a timer stands still while the machine sleeps and does
    // not follow a clock that is set anew. Cards built before a midnight that has passed since
    // are built again at once.
    const qint64 panaLaMiezulNoptii = m_ports.now().msecsTo(ziCardurilor.addDays(1).startOfDay());
    // At 22:30 midnight is 5,400,000 ms away, which is capped to 3,600,000. At 23:59:59.5 the
    // delay is 500 ms. A midnight already passed gives a negative value, which clamps to 1 ms and
    // fires at once. The cap also keeps the value within `int`.
    m_ziNoua.start(int(std::clamp<qint64>(panaLaMiezulNoptii, 1, qint64(60) * 60 * 1000)));
}

QVariantList RegisterListState::chips() const
{
    QVariantList chips;
    // Chips are turned into maps in their declared order, the form QML reads; an icon may be an
    // empty string.
    for (const Chip &chip : m_texte.chips) {
        chips.append(QVariantMap{{QStringLiteral("label"), chip.label},
                                 {QStringLiteral("value"), chip.value},
                                 {QStringLiteral("icon"), chip.icon}});
    }
    return chips;
}

void RegisterListState::setFiltru(const QString &filtru)
{
    // Setting the same filter changes nothing and emits nothing, which ends a binding that writes
    // back the value it just read.
    if (m_filtru == filtru)
        return;
    m_filtru = filtru;
    m_model.setGrup(filtru);
    Q_EMIT filtruChanged();
}

void RegisterListState::incarcareEsuata(const QString &eroare)
{
    m_ports.messenger->show(errorText(eroare), MessageKind::Error);
}

QCoro::Task<> RegisterListState::deschidePagina(QString pagina, QVariantMap argumente, bool doarLaSalvare)
{
    // The navigator may outlive this screen while the page is open; the guard turns null if the
    // state is destroyed, so no reload reaches a dead object.
    QPointer<RegisterListState> guard(this);
    const QVariant rezultat = co_await m_ports.navigator->push(pagina, argumente);
    // With `doarLaSalvare` the list reloads only when the page returns something that converts to
    // true, such as a saved form; without it, any close reloads.
    if (guard && (!doarLaSalvare || rezultat.toBool()))
        _incarca();
}

QList<ModulOrdine> ordineModule(const QJsonArray &module)
{
    QList<ModulOrdine> ordine;
    for (const QJsonValue element : module) {
        const QJsonObject modul = element.toObject();
        // A null `modul_id` counts as missing. `{"id":5,"modul_id":null,"ordine":2}` therefore
        // orders module 5 at position 2.
        const QString cheie =
            modul.contains(QStringLiteral("modul_id")) && !modul.value(QStringLiteral("modul_id")).isNull()
                ? QStringLiteral("modul_id")
                : QStringLiteral("id");
        ordine.append({JsonFields::intOrZero(modul, cheie), JsonFields::intOrZero(modul, QStringLiteral("ordine"))});
    }
    return ordine;
}

std::optional<int> idNou(const Envelope &answer)
{
    const QJsonValue data = answer.data();
    // For `{"data":{"id":12},"id":3}` this gives 12; the top-level `id` is read only when `data`
    // is not an object holding `id`.
    if (data.isObject() && data.toObject().contains(QStringLiteral("id")))
        return JsonFields::lenientInt(data.toObject(), QStringLiteral("id"));
    return JsonFields::lenientInt(answer.json(), QStringLiteral("id"));
}

namespace {

// Gives the copy the source's modules in the source's order; answers why that failed, or
// nothing when the copy has them (or the source has none).
QCoro::Task<std::optional<QString>> copiazaModule(std::function<QCoro::Task<Envelope>()> moduleSursa,
                                                  std::function<QCoro::Task<Envelope>(int, QList<ModulOrdine>)> seteaza,
                                                  std::optional<int> copie)
{
    // A source without an id gets no module reader, so there is nothing to copy and this is not a
    // failure.
    if (!moduleSursa)
        co_return std::nullopt;
    try {
        const Envelope module = co_await moduleSursa();
        if (!module.success() || !module.data().isArray())
            co_return module.messageOr(QString::fromUtf8("modulele sursei nu au putut fi citite"));
        const QList<ModulOrdine> ordine = ordineModule(module.data().toArray());
        // The empty check comes before the copy-id check, so a source without modules counts as
        // success even when the backend gave no id.
        if (ordine.isEmpty())
            co_return std::nullopt;
        if (!copie)
            co_return QString::fromUtf8("serverul nu a dat numărul copiei");
        const Envelope setare = co_await seteaza(*copie, ordine);
        if (!setare.success())
            co_return setare.errorMessage();
    } catch (const AppError &error) {
        co_return error.text();
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<>
RegisterListState::creeazaCopia(QCoro::Task<Envelope> adaugare, std::function<QCoro::Task<Envelope>()> moduleSursa,
                                std::function<QCoro::Task<Envelope>(int, QList<ModulOrdine>)> seteazaModule,
                                QString succes)
{
    QPointer<RegisterListState> guard(this);
    Envelope answer;
    try {
        answer = co_await std::move(adaugare);
    } catch (const AppError &error) {
        // The add failed, so no copy exists and nothing is reloaded; the message is shown only
        // while the screen lives.
        if (guard)
            m_ports.messenger->show(errorText(error.text()), MessageKind::Error);
        co_return;
    }
    if (!answer.success()) {
        if (guard)
            m_ports.messenger->show(answer.messageOr(QString::fromUtf8("Eroare la duplicare")), MessageKind::Error);
        co_return;
    }
    // The copy exists: its modules follow even when the screen has closed meanwhile.
    const std::optional<QString> faraModule = co_await copiazaModule(moduleSursa, seteazaModule, idNou(answer));
    // The copy and its modules are settled by now; only showing the outcome needs the screen.
    if (!guard)
        co_return;
    if (faraModule)
        m_ports.messenger->show(QString::fromUtf8("Copia a fost creată fără modulele sursei: %1").arg(*faraModule),
                                MessageKind::Warning);
    else
        m_ports.messenger->show(succes, MessageKind::Success);
    // The list reloads after a warning as well, since the copy exists either way.
    _incarca();
}
