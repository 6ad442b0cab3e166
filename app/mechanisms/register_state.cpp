#include "mechanisms/register_state.h"

#include <QJsonArray>

RegisterListState::RegisterListState(Ports ports, const DocumentKind &document, Texte texte, QObject *parent)
    : ListScreenState(ports, parent), m_texte(std::move(texte)), m_export(ports, document)
{
    m_model.setGrup(m_filtru);
    m_ziNoua.setSingleShot(true);
    connect(&m_ziNoua, &QTimer::timeout, this, [this] {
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
    m_ziNoua.start(int(std::clamp<qint64>(panaLaMiezulNoptii, 1, qint64(60) * 60 * 1000)));
}

QVariantList RegisterListState::chips() const
{
    QVariantList chips;
    for (const Chip &chip : m_texte.chips) {
        chips.append(QVariantMap{{QStringLiteral("label"), chip.label},
                                 {QStringLiteral("value"), chip.value},
                                 {QStringLiteral("icon"), chip.icon}});
    }
    return chips;
}

void RegisterListState::setFiltru(const QString &filtru)
{
    if (m_filtru == filtru)
        return;
    m_filtru = filtru;
    m_model.setGrup(filtru);
    Q_EMIT filtruChanged();
}

void RegisterListState::incarcareEsuata(const QString &eroare)
{
    m_ports.messenger->show(QStringLiteral("Eroare: %1").arg(eroare), MessageKind::Error);
}

void RegisterListState::deschidePagina(QString pagina, QVariantMap argumente, bool doarLaSalvare)
{
    [](QPointer<RegisterListState> screen, Ports ports, QString pagina, QVariantMap argumente,
       bool doarLaSalvare) -> QCoro::Task<> {
        const QVariant rezultat = co_await ports.navigator->push(pagina, argumente);
        if (screen && (!doarLaSalvare || rezultat.toBool()))
            screen->_incarca();
    }(QPointer<RegisterListState>(this), m_ports, std::move(pagina), std::move(argumente), doarLaSalvare);
}

QList<ModulOrdine> ordineModule(const QJsonArray &module)
{
    QList<ModulOrdine> ordine;
    for (const QJsonValue element : module) {
        const QJsonObject modul = element.toObject();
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
    if (!moduleSursa)
        co_return std::nullopt;
    try {
        const Envelope module = co_await moduleSursa();
        if (!module.success() || !module.data().isArray())
            co_return module.message().isEmpty() ? QString::fromUtf8("modulele sursei nu au putut fi citite")
                                                 : module.message();
        const QList<ModulOrdine> ordine = ordineModule(module.data().toArray());
        if (ordine.isEmpty())
            co_return std::nullopt;
        if (!copie)
            co_return QString::fromUtf8("serverul nu a dat numărul copiei");
        const Envelope setare = co_await seteaza(*copie, ordine);
        if (!setare.success())
            co_return setare.message().isEmpty() ? QString::fromUtf8("Eroare") : setare.message();
    } catch (const AppError &error) {
        co_return error.text();
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> creeazaCopia(QPointer<RegisterListState> screen, Ports ports, QCoro::Task<Envelope> adaugare,
                           std::function<QCoro::Task<Envelope>()> moduleSursa,
                           std::function<QCoro::Task<Envelope>(int, QList<ModulOrdine>)> seteazaModule, QString succes)
{
    Envelope answer;
    try {
        answer = co_await std::move(adaugare);
    } catch (const AppError &error) {
        if (screen)
            ports.messenger->show(QString::fromUtf8("Eroare: %1").arg(error.text()), MessageKind::Error);
        co_return;
    }
    if (!answer.success()) {
        if (screen) {
            const QString message = answer.message();
            ports.messenger->show(message.isEmpty() ? QString::fromUtf8("Eroare la duplicare") : message,
                                  MessageKind::Error);
        }
        co_return;
    }
    // The copy exists: its modules follow even when the screen has closed meanwhile.
    const std::optional<QString> faraModule = co_await copiazaModule(moduleSursa, seteazaModule, idNou(answer));
    if (!screen)
        co_return;
    if (faraModule)
        ports.messenger->show(QString::fromUtf8("Copia a fost creată fără modulele sursei: %1").arg(*faraModule),
                              MessageKind::Warning);
    else
        ports.messenger->show(succes, MessageKind::Success);
    screen->_incarca();
}
