#include "shell/page_registry.h"

namespace PageRegistry {

const QList<Page> &pages()
{
    static const QList<Page> all{
        {QStringLiteral("contract-formular"), QStringLiteral("ContractFormScreen.qml")},
        {QStringLiteral("contract-detalii"), QStringLiteral("ContractDetailScreen.qml")},
        {QStringLiteral("contract-previzualizare"), QStringLiteral("ContractPreviewScreen.qml")},
        {QStringLiteral("pv-formular"), QStringLiteral("ProcesVerbalFormScreen.qml")},
        {QStringLiteral("pv-detalii"), QStringLiteral("ProcesVerbalDetailScreen.qml")},
        {QStringLiteral("pv-previzualizare"), QStringLiteral("ProcesVerbalPreviewScreen.qml")},
        {QStringLiteral("adresa-formular"), QStringLiteral("AdresaFormScreen.qml")},
        {QStringLiteral("adresa-detalii"), QStringLiteral("AdresaDetailScreen.qml")},
        {QStringLiteral("adresa-previzualizare"), QStringLiteral("AdresaPreviewScreen.qml")},
        {QStringLiteral("gestionare-template"), QStringLiteral("TemplateAdminScreen.qml")},
    };
    return all;
}

std::optional<QUrl> viewOf(const QString &name)
{
    for (const Page &page : pages()) {
        if (page.name == name)
            return QUrl(QStringLiteral("qrc:/qt/qml/Scrivela/qml/") + page.view);
    }
    return std::nullopt;
}

} // namespace PageRegistry
