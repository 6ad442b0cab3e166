#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// Every page that can be pushed above the dashboard, by the name states push it with, and the
// QML view that shows it. A name missing here is a programming error: the navigator refuses it
// loudly instead of pushing nothing.
namespace PageRegistry {

struct Page {
    QString name;
    QString view; // a QML file of the Scrivela module
};

[[nodiscard]] const QList<Page> &pages();
// The view of a registered page; nothing for an unknown name.
[[nodiscard]] std::optional<QUrl> viewOf(const QString &name);

} // namespace PageRegistry
