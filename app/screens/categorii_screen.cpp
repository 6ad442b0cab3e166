/*
 * Gives the contract-category list its three record hooks: the card that is shown and searched,
 * the add/edit dialog, and the reading of that dialog back into a category. The constructor passes
 * the base list state only the service's fetch, add and update calls, and the base calls these
 * hooks with the records it holds.
 */
#include "screens/categorii_screen.h"

#include "services/contracte_service.h"

// Only three service calls are passed here, with no delete call, unlike the clients screen, which
// passes four.
CategoriiScreenState::CategoriiScreenState(Ports ports, QObject *parent)
    : RecordListState(
          ports, {&ContracteService::getCategorii, &ContracteService::addCategorie, &ContracteService::updateCategorie},
          parent)
{}

ListCard CategoriiScreenState::card(const CategorieContract &categorie) const
{
    // The description is searched although the card does not show it.
    return {.titlu = categorie.tip,
            .detaliu = categorie.obiect.value_or(QString()),
            .cautare = searchText({categorie.tip, categorie.obiect, categorie.descriere})};
}

DialogDraft CategoriiScreenState::formular(const CategorieContract *editat) const
{
    // A null editat means a new category, so the title says so and every field starts empty.
    // Otherwise the fields start from the stored values, and absent optional ones show as empty
    // text.
    return {.title = editat ? QStringLiteral("Editează categorie") : QStringLiteral("Categorie nouă"),
            .icon = QStringLiteral("category"),
            .fields = {DraftField::text(QStringLiteral("tip"), QStringLiteral("Tip contract *"),
                                        editat ? editat->tip : QString()),
                       DraftField::text(QStringLiteral("obiect"), QStringLiteral("Obiect contract"),
                                        editat ? editat->obiect.value_or(QString()) : QString()),
                       DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"),
                                        editat ? editat->descriere.value_or(QString()) : QString(), 2)},
            .submitText = QStringLiteral("Salvează")};
}

std::variant<CategorieContract, QString> CategoriiScreenState::dinFormular(const CategorieContract *editat,
                                                                           const QVariantMap &valori) const
{
    // Nothing is checked: a category may be saved with an empty type.
    const auto text = [&](const char *cheie) { return valori.value(QLatin1String(cheie)).toString().trimmed(); };
    // A new category has no id, and an edited one keeps its own. An empty object or description is
    // stored as a present empty string, not as an absent value.
    return CategorieContract{.id = editat ? editat->id : std::nullopt,
                             .tip = text("tip"),
                             .obiect = text("obiect"),
                             .descriere = text("descriere")};
}
