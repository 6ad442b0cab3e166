/*
 * Holds the document-type vocabulary and two file-text helpers. toate is the master list of keys
 * and labels. personale builds its own order once from a key list and takes each label from toate
 * through label, so each label is written in one place. FisierText derives a lower-cased extension
 * and a readable size for the file records.
 */
#include "models/tipuri_document.h"

namespace TipuriDocument {

const QList<Tip> &toate()
{
    static const QList<Tip> tipuri{
        {QStringLiteral("contract"), QStringLiteral("Contract")},
        {QStringLiteral("adeverinta"), QStringLiteral("Adeverință")},
        {QStringLiteral("cerere"), QStringLiteral("Cerere")},
        {QStringLiteral("decizie"), QStringLiteral("Decizie")},
        {QStringLiteral("proces_verbal"), QStringLiteral("Proces-verbal")},
        {QStringLiteral("act_aditional"), QStringLiteral("Act adițional")},
        {QStringLiteral("declaratie"), QStringLiteral("Declarație")},
        {QStringLiteral("anexa"), QStringLiteral("Anexă")},
        {QStringLiteral("fisa_post"), QStringLiteral("Fișă post")},
        {QStringLiteral("conventie"), QStringLiteral("Convenție")},
        {QStringLiteral("nota_interna"), QStringLiteral("Notă internă")},
        {QStringLiteral("raport"), QStringLiteral("Raport")},
        {QStringLiteral("adresa"), QStringLiteral("Adresă")},
        {QStringLiteral("instiintare"), QStringLiteral("Înștiințare")},
        {QStringLiteral("borderou"), QStringLiteral("Borderou")},
        {QStringLiteral("catalog"), QStringLiteral("Catalog")},
        {QStringLiteral("regulament"), QStringLiteral("Regulament")},
        {QStringLiteral("alt_document"), QStringLiteral("Alt document")},
    };
    return tipuri;
}

const QList<Tip> &personale()
{
    // Built once by an immediately invoked lambda, so the labels are looked up on the first call
    // only. A key in order that toate lacked would get the key itself as its label.
    static const QList<Tip> tipuri = [] {
        const QStringList order{
            QStringLiteral("contract"),   QStringLiteral("proces_verbal"), QStringLiteral("act_aditional"),
            QStringLiteral("declaratie"), QStringLiteral("anexa"),         QStringLiteral("adeverinta"),
            QStringLiteral("cerere"),     QStringLiteral("decizie"),       QStringLiteral("fisa_post"),
            QStringLiteral("conventie"),  QStringLiteral("nota_interna"),  QStringLiteral("raport"),
            QStringLiteral("adresa"),     QStringLiteral("instiintare"),   QStringLiteral("borderou"),
            QStringLiteral("catalog"),    QStringLiteral("regulament"),
        };
        QList<Tip> result;
        for (const QString &key : order)
            result.append({key, label(key)});
        return result;
    }();
    return tipuri;
}

QString label(const QString &key)
{
    // Linear search over the 18 types, where the first match wins.
    for (const Tip &tip : toate())
        if (tip.key == key)
            return tip.label;
    return key;
}

} // namespace TipuriDocument

namespace FisierText {

QString extensie(const QString &fisierNume)
{
    // Splitting on every dot: "raport.final.PDF" gives "pdf" and "raport" gives "". A trailing
    // dot, as in "raport.", gives "", and a leading one, as in ".env", gives "env".
    const QStringList pieces = fisierNume.split(u'.');
    return pieces.size() < 2 ? QString() : pieces.last().toLower();
}

QString dimensiuneFormatata(qint64 bytes)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = 1024 * 1024;
    // 1023 gives "1023 B" and 1536 gives "1.5 KB". 1048575 stays below mb yet rounds to "1024.0
    // KB". Negative sizes take this first branch.
    if (bytes < kb)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes >= mb)
        return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / mb, 'f', 1));
    return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / kb, 'f', 1));
}

} // namespace FisierText
