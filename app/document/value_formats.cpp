/*
 * Turns stored record values into the texts documents show: blanks of underscores for missing
 * values, stored dates rewritten in one of two day-first patterns, amounts with a fixed or a
 * shortest decimal form, Romanian month names and a client's address. Each function is independent
 * and keeps no state.
 */
#include "document/value_formats.h"

#include "models/client.h"
#include "models/stored_date.h"

#include <QLocale>
#include <QStringList>
#include <array>

namespace ValueFormats {

namespace {

QString formatDate(const QString &text, const QString &format)
{
    // Text that StoredDate::dayOf cannot read as a day comes back untouched, so a malformed value
    // still shows rather than vanishing.
    const std::optional<QDate> date = StoredDate::dayOf(text);
    return date ? date->toString(format) : text;
}

} // namespace

QString blank(int length)
{
    // One underscore per unit of length: 5 gives "_____".
    return QString(length, u'_');
}

QString dateBlank()
{
    return QStringLiteral("____.____.________");
}

QString documentDate(const QString &text)
{
    return formatDate(text, QStringLiteral("dd.MM.yyyy"));
}

QString headingDate(const QString &text)
{
    return formatDate(text, QStringLiteral("dd-MM-yyyy"));
}

QString amount(double value)
{
    // QString::number ignores the locale, so the separator is always a point: 12.5 gives "12.50".
    return QString::number(value, 'f', 2);
}

std::optional<QString> monthName(int month)
{
    // Index 0 holds an empty name so a month number indexes the array directly, without
    // subtracting one.
    static const std::array<QString, 13> names = {
        QString(),
        QStringLiteral("Ianuarie"),
        QStringLiteral("Februarie"),
        QStringLiteral("Martie"),
        QStringLiteral("Aprilie"),
        QStringLiteral("Mai"),
        QStringLiteral("Iunie"),
        QStringLiteral("Iulie"),
        QStringLiteral("August"),
        QStringLiteral("Septembrie"),
        QStringLiteral("Octombrie"),
        QStringLiteral("Noiembrie"),
        QStringLiteral("Decembrie"),
    };
    // Only 0 to 12 pass: 13 or -1 give nullopt, not an empty string.
    if (month < 0 || month >= int(names.size()))
        return std::nullopt;
    return names[size_t(month)];
}

std::optional<QString> clientAddress(const Client &client)
{
    QStringList parts;
    // Parts are taken in this order, and an absent or empty one adds no extra ", ".
    for (const auto &part : {client.adresa, client.localitate, client.judet}) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

QString shortestDecimal(double value)
{
    // With 'f' and FloatingPointShortest the text has no exponent and just enough digits to read
    // back: 2.5 gives "2.5", 3 gives "3", and then gets ".0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace ValueFormats
