/*
 * Builds the list of pushable pages once, from each document kind's form, detail and preview pages
 * plus the template admin page. Resolves a page name to its QML file under the module's resource
 * path.
 */
#include "shell/page_registry.h"

#include "screens/document_kinds.h"

namespace PageRegistry {

const QList<Page> &pages()
{
    static const QList<Page> all = [] {
        QList<Page> pages;
        for (const DocumentKind *kind : DocumentKinds::all()) {
            for (const KindPage &page : {kind->pages.form, kind->pages.detail, kind->pages.preview})
                pages.append({page.name, page.view});
        }
        pages.append({QStringLiteral("gestionare-template"), QStringLiteral("TemplateAdminScreen.qml")});
        return pages;
    }();
    return all;
}

std::optional<QUrl> viewOf(const QString &name)
{
    for (const Page &page : pages()) {
        // When a name appears twice, the first entry wins.
        if (page.name == name)
            return QUrl(QStringLiteral("qrc:/qt/qml/Scrivela/qml/") + page.view);
    }
    return std::nullopt;
}

} // namespace PageRegistry
