/*
 * Adapts the generic RecordListState to billable services. It passes ContracteService's list, add
 * and update calls, and converts each Serviciu into a list card and a dialog draft, and dialog
 * values back into a Serviciu. The price goes out through textPret and comes back through
 * citestePret, so an edited price is shown and read in point-decimal form.
 */
#include "screens/servicii_screen.h"

#include "document/value_formats.h"
#include "services/contracte_service.h"

#include <cmath>

// Only list, add and update calls are given, so the screen offers no deletion.
ServiciiScreenState::ServiciiScreenState(Ports ports, QObject *parent)
    : RecordListState(
          ports, {&ContracteService::getServicii, &ContracteService::addServiciu, &ContracteService::updateServiciu},
          parent)
{}

QString ServiciiScreenState::textPret(double pret)
{
    return ValueFormats::shortestDecimal(pret);
}

std::optional<double> ServiciiScreenState::citestePret(const QString &text)
{
    bool ok = false;
    // QString::toDouble reads the C locale whatever the user's: a point, never a comma.
    const double pret = text.trimmed().toDouble(&ok);
    // An empty text, a non-number or a comma gives nothing, as does a parsed value that is
    // infinite or NaN. For example, " 12.5 " gives 12.5 and "12,5" gives nothing.
    return ok && std::isfinite(pret) ? std::optional(pret) : std::nullopt;
}

ListCard ServiciiScreenState::card(const Serviciu &serviciu) const
{
    // The separator stays even when neither the unit nor the price is there.
    QString detaliu = serviciu.unitateMasura.value_or(QString()) + QStringLiteral(" • ");
    // The price and currency are appended only when a price exists. For example, unit "oră", price
    // 150 and currency "lei" give "oră • 150.0 lei"; with neither unit nor price the result is " •
    // ".
    if (serviciu.pretUnitar)
        detaliu += textPret(*serviciu.pretUnitar) + QLatin1Char(' ') + serviciu.moneda;
    return {.titlu = serviciu.denumire, .detaliu = detaliu};
}

DialogDraft ServiciiScreenState::formular(const Serviciu *editat) const
{
    return {
        .title = editat ? QStringLiteral("Editează serviciu") : QStringLiteral("Serviciu nou"),
        .icon = QStringLiteral("wrench"),
        .fields = {DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire *"),
                                    editat ? editat->denumire : QString()),
                   DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"),
                                    editat ? editat->descriere.value_or(QString()) : QString(), 2),
                   DraftField::text(QStringLiteral("unitate_masura"), QStringLiteral("UM (oră, lună, buc)"),
                                    editat ? editat->unitateMasura.value_or(QString()) : QString(), true),
                   DraftField::text(QStringLiteral("pret_unitar"), QStringLiteral("Preț unitar"),
                                    editat && editat->pretUnitar ? textPret(*editat->pretUnitar) : QString(), true)},
        .submitText = QStringLiteral("Salvează")};
}

std::variant<Serviciu, QString> ServiciiScreenState::dinFormular(const Serviciu *editat,
                                                                 const QVariantMap &valori) const
{
    // Nothing is checked; the form does not show the currency, so an edit keeps it.
    const auto text = [&](const char *cheie) { return valori.value(QLatin1String(cheie)).toString().trimmed(); };
    // descriere and unitateMasura always receive a value, an empty text when the field was left
    // blank; the id stays empty for a new service.
    Serviciu serviciu{.id = editat ? editat->id : std::nullopt,
                      .denumire = text("denumire"),
                      .descriere = text("descriere"),
                      .unitateMasura = text("unitate_masura"),
                      .pretUnitar = citestePret(text("pret_unitar"))};
    // A new service keeps Serviciu's default currency.
    if (editat)
        serviciu.moneda = editat->moneda;
    return serviciu;
}
