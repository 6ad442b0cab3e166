/*
 * Turns status codes into display labels, with one static table for each record kind. Every table
 * is looked up through one helper, which answers the code itself when the table lacks it.
 */
#include "models/status_labels.h"

#include <QHash>

namespace StatusLabels {

namespace {

QString lookup(const QHash<QString, QString> &labels, const QString &status)
{
    // QHash::value uses the status as its own default, so contract("anulat") answers "anulat"
    // unchanged. Matching is exact and case-sensitive.
    return labels.value(status, status);
}

} // namespace

QString contract(const QString &status)
{
    // Function-local statics are built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const QHash<QString, QString> labels{
        {QStringLiteral("draft"), QStringLiteral("Ciornă")},
        {QStringLiteral("activ"), QStringLiteral("Activ")},
        {QStringLiteral("expirat"), QStringLiteral("Expirat")},
        {QStringLiteral("reziliat"), QStringLiteral("Reziliat")},
        {QStringLiteral("suspendat"), QStringLiteral("Suspendat")},
    };
    return lookup(labels, status);
}

QString procesVerbal(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("draft"), QStringLiteral("Ciornă")},
        {QStringLiteral("finalizat"), QStringLiteral("Finalizat")},
        {QStringLiteral("trimis"), QStringLiteral("Trimis")},
    };
    return lookup(labels, status);
}

QString adresa(const QString &status)
{
    // Letter statuses use the forms "trimisa" and "arhivata", so a PV code such as "trimis" is not
    // found here and shows as written.
    static const QHash<QString, QString> labels{
        {QStringLiteral("draft"), QStringLiteral("Ciornă")},
        {QStringLiteral("trimisa"), QStringLiteral("Trimisă")},
        {QStringLiteral("arhivata"), QStringLiteral("Arhivată")},
    };
    return lookup(labels, status);
}

QString documentConex(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("draft"), QStringLiteral("Ciornă")},
        {QStringLiteral("finalizat"), QStringLiteral("Finalizat")},
    };
    return lookup(labels, status);
}

QString documentMeu(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("draft"), QStringLiteral("Draft")},
        {QStringLiteral("finalizat"), QStringLiteral("Finalizat")},
    };
    return lookup(labels, status);
}

} // namespace StatusLabels
