/*
 * Supplies constant tables for the three module catalogues, holding their backend calls and texts,
 * and implements the RecordListState hooks for a ModulContract. These hooks turn a module into a
 * card, a form draft and a delete confirmation, and turn form values back into a module. Each
 * derived screen passes one table to ModuleCatalogState, which keeps only a reference to it. The
 * tables are static objects, so that reference stays valid for as long as any state exists.
 */
#include "screens/module_catalog_screen.h"

#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

constexpr int lungimeExtras = 80;

// At most the first 80 characters of a module's text, and "..." when it goes on.
QString extras(const QString &continut)
{
    // Size counts UTF-16 units, not letters. Text of exactly 80 units comes back whole, with no
    // ellipsis.
    if (continut.size() <= lungimeExtras)
        return continut;
    QString inceput = continut.left(lungimeExtras);
    // A letter outside the basic plane is two UTF-16 units: it is not cut in half.
    if (inceput.back().isHighSurrogate())
        inceput.chop(1);
    // Example: 81 units whose 80th is a high surrogate give 79 units followed by "...".
    return inceput + QStringLiteral("...");
}

} // namespace

// The four function addresses fill Servicii positionally, so their order must match its members'
// order.
const ModuleCatalog ModuleCatalog::contracte{
    .servicii = {&ContracteService::getModule, &ContracteService::addModul, &ContracteService::updateModul,
                 &ContracteService::deleteModul},
    .textGol = QStringLiteral("Niciun modul"),
    .titluNou = QStringLiteral("Modul nou"),
    .titluEditare = QStringLiteral("Editează modul"),
    .titluStergere = QStringLiteral("Șterge modul"),
};

const ModuleCatalog ModuleCatalog::proceseVerbale{
    .servicii = {&ProceseVerbaleService::getModule, &ProceseVerbaleService::addModul,
                 &ProceseVerbaleService::updateModul, &ProceseVerbaleService::deleteModul},
    .textGol = QStringLiteral("Niciun modul PV"),
    .titluNou = QStringLiteral("Modul PV nou"),
    .titluEditare = QStringLiteral("Editează modul PV"),
    .titluStergere = QStringLiteral("Șterge modul PV"),
};

const ModuleCatalog ModuleCatalog::adrese{
    .servicii = {&AdreseService::getModule, &AdreseService::addModul, &AdreseService::updateModul,
                 &AdreseService::deleteModul},
    .textGol = QStringLiteral("Niciun modul adresă"),
    .titluNou = QStringLiteral("Modul adresă nou"),
    .titluEditare = QStringLiteral("Editează modul adresă"),
    .titluStergere = QStringLiteral("Șterge modul adresă"),
};

// The services go to the base now; the texts are read later through the stored reference.
ModuleCatalogState::ModuleCatalogState(Ports ports, const ModuleCatalog &catalog, QObject *parent)
    : RecordListState(ports, catalog.servicii, parent), m_catalog(catalog)
{}

ListCard ModuleCatalogState::card(const ModulContract &modul) const
{
    // The order becomes the badge text: ordine 3 shows "3".
    return {.titlu = modul.titlu, .detaliu = extras(modul.continut), .insigna = QString::number(modul.ordine)};
}

// An edited module prefills its title, order and text; a new one starts with an empty title, the
// order "0" and an empty text.
DialogDraft ModuleCatalogState::formular(const ModulContract *editat) const
{
    // The text fills the height the title and the order leave.
    return {.title = editat ? m_catalog.titluEditare : m_catalog.titluNou,
            .width = 500,
            .height = 400,
            .icon = QStringLiteral("modules"),
            .fields = {DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu modul *"),
                                        editat ? editat->titlu : QString()),
                       DraftField::text(QStringLiteral("ordine"), QStringLiteral("Ordine"),
                                        QString::number(editat ? editat->ordine : 0)),
                       DraftField::area(QStringLiteral("continut"), QStringLiteral("Conținut (cu {{placeholdere}})"),
                                        editat ? editat->continut : QString(), 0)},
            .submitText = QStringLiteral("Salvează")};
}

std::variant<ModulContract, QString> ModuleCatalogState::dinFormular(const ModulContract *editat,
                                                                     const QVariantMap &valori) const
{
    // Nothing is checked: an empty title is sent as it is.
    const auto text = [&](const char *cheie) { return valori.value(QLatin1String(cheie)).toString().trimmed(); };
    bool intreg = false;
    // An order that does not parse as an integer, such as "" or "2a", becomes 0 instead of
    // refusing the form, so the QString alternative is never returned here.
    const int ordine = text("ordine").toInt(&intreg);
    // The id comes from the edited module; a new module has none.
    return ModulContract{.id = editat ? editat->id : std::nullopt,
                         .titlu = text("titlu"),
                         .continut = text("continut"),
                         .ordine = intreg ? ordine : 0,
                         // The module keeps its category; the form does not show it.
                         .categorieId = editat ? editat->categorieId : std::nullopt};
}

StergereTexte ModuleCatalogState::stergere(const ModulContract &modul) const
{
    // The title is quoted into the question exactly as stored.
    return {.titlu = m_catalog.titluStergere,
            .intrebare = QStringLiteral("Sigur doriți să ștergeți modulul \"%1\"?").arg(modul.titlu),
            .succes = QStringLiteral("Modul șters"),
            .rosu = true};
}
