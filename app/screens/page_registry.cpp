/*
 * Maps the page names used in navigation to their QML files and resolves them to resource URLs
 * under the application's QML module.
 */
#include "screens/page_registry.h"

namespace PageRegistry {

const QList<Page> &pages()
{
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid. The three detail pages share one view.
    static const QList<Page> all{
        {QStringLiteral("contract-formular"), QStringLiteral("ContractFormScreen.qml")},
        {QStringLiteral("contract-detalii"), QStringLiteral("DocumentPlaceholderPage.qml")},
        {QStringLiteral("pv-formular"), QStringLiteral("ProcesVerbalFormScreen.qml")},
        {QStringLiteral("pv-detalii"), QStringLiteral("DocumentPlaceholderPage.qml")},
        {QStringLiteral("adresa-formular"), QStringLiteral("AdresaFormScreen.qml")},
        {QStringLiteral("adresa-detalii"), QStringLiteral("DocumentPlaceholderPage.qml")},
    };
    return all;
}

std::optional<QUrl> viewOf(const QString &name)
{
    // A linear scan of six entries; an unknown name yields nothing rather than a default page.
    for (const Page &page : pages()) {
        if (page.name == name)
            return QUrl(QStringLiteral("qrc:/qt/qml/Scrivela/qml/") + page.view);
    }
    return std::nullopt;
}

} // namespace PageRegistry
