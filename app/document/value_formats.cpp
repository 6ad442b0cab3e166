#include "document/value_formats.h"

#include "models/client.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <array>

namespace ValueFormats {

namespace {

// Reads the date part of an ISO 8601 date or date-time. A date-time with a zone is taken in
// UTC, one without a zone as written.
std::optional<QDate> readIsoDate(const QString &text)
{
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    if (text.size() < 11 || (text.at(10) != u'T' && text.at(10) != u' '))
        return std::nullopt;
    QString normalised = text;
    normalised[10] = u'T';
    const QDateTime dateTime = QDateTime::fromString(normalised, Qt::ISODate);
    if (!dateTime.isValid())
        return std::nullopt;
    return dateTime.timeSpec() == Qt::LocalTime ? dateTime.date() : dateTime.toUTC().date();
}

QString formatDate(const QString &text, const QString &format)
{
    const auto date = readIsoDate(text);
    return date ? date->toString(format) : text;
}

} // namespace

QString blank(int length)
{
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
    return QString::number(value, 'f', 2);
}

std::optional<QString> monthName(int month)
{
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
    if (month < 0 || month >= int(names.size()))
        return std::nullopt;
    return names[size_t(month)];
}

std::optional<QString> clientAddress(const Client &client)
{
    QStringList parts;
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
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace ValueFormats
