/*
 * Runs the expiry-reminder switch against the server. _incarca and _seteaza both lock the switch
 * by clearing gata, then start a coroutine that unlocks it once an answer arrives. Each coroutine
 * keeps a QPointer guard so that nothing touches the object if it was destroyed during the await.
 * A successful answer counts only when it carries the boolean setting. A missing setting, an
 * unsuccessful answer or an AppError shows an error message instead.
 */
#include "screens/remindere_expirare.h"

#include "models/app_error.h"
#include "services/contracte_service.h"

#include <QJsonObject>
#include <QPointer>

using Screen = QPointer<RemindereExpirareState>;

namespace {

// The setting in a successful answer; nothing when the answer lacks it.
std::optional<bool> setareDin(const Envelope &answer)
{
    const QJsonValue value = answer.data().toObject().value(QString::fromUtf8("remindere_expirare"));
    // Only a JSON boolean is accepted, so a missing key or a value such as the string "true" gives
    // nothing.
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

} // namespace

RemindereExpirareState::RemindereExpirareState(Ports ports, QObject *parent) : QObject(parent), m_ports(ports) {}

void RemindereExpirareState::setGata(bool gata)
{
    if (gata == m_gata)
        return;
    m_gata = gata;
    Q_EMIT gataChanged();
}

void RemindereExpirareState::setPornite(bool pornite)
{
    m_pornite = pornite;
    Q_EMIT porniteChanged();
}

void RemindereExpirareState::_incarca()
{
    setGata(false);
    citeste();
}

QCoro::Task<> RemindereExpirareState::citeste()
{
    Screen guard(this);
    QString eroare;
    try {
        const Envelope answer = co_await ContracteService::getSetari();
        const std::optional<bool> pornite = answer.success() ? setareDin(answer) : std::nullopt;
        // If the read fails, gata stays false, so the switch stays locked until the next _incarca.
        if (pornite && guard) {
            setPornite(*pornite);
            setGata(true);
            co_return;
        }
        eroare =
            answer.success() ? QString::fromUtf8("răspunsul serverului nu conține setarea") : answer.errorMessage();
    } catch (const AppError &error) {
        eroare = error.text();
    }
    if (guard)
        m_ports.messenger->show(QString::fromUtf8("Setarea reminderelor nu a putut fi citită: %1").arg(eroare),
                                MessageKind::Error);
}

void RemindereExpirareState::_seteaza(bool pornite)
{
    // Flips are ignored while a read or save is pending, so two saves never overlap and a value
    // that was never read is never sent.
    if (!m_gata)
        return;
    setGata(false);
    salveaza(pornite);
}

QCoro::Task<> RemindereExpirareState::salveaza(bool pornite)
{
    Screen guard(this);
    QString eroare;
    try {
        const Envelope answer = co_await ContracteService::setRemindere(pornite);
        const std::optional<bool> salvata = answer.success() ? setareDin(answer) : std::nullopt;
        // The object may have been destroyed during the await, so return before touching any
        // member.
        if (!guard)
            co_return;
        if (salvata) {
            setPornite(*salvata);
            setGata(true);
            m_ports.messenger->show(answer.messageOr(*salvata
                                                         ? QString::fromUtf8("Reminderele de expirare sunt pornite.")
                                                         : QString::fromUtf8("Reminderele de expirare sunt oprite.")),
                                    MessageKind::Success);
            co_return;
        }
        eroare =
            answer.success() ? QString::fromUtf8("răspunsul serverului nu conține setarea") : answer.errorMessage();
    } catch (const AppError &error) {
        eroare = error.text();
    }
    if (!guard)
        co_return;
    // The switch shows again what the server keeps.
    setPornite(m_pornite);
    setGata(true);
    m_ports.messenger->show(QString::fromUtf8("Setarea reminderelor nu a fost salvată: %1").arg(eroare),
                            MessageKind::Error);
}
