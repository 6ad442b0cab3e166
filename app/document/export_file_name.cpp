/*
 * Builds an export file name from the document kind's prefix, the number and the extension.
 * safeNumber first cuts the number to 100 code points, then withSafeCharacters replaces every
 * character isUnsafe rejects with "_". isUnsafe checks a fixed list of characters before falling
 * back to Unicode categories.
 */
#include "document/export_file_name.h"

#include <QList>

namespace ExportFileName {

namespace {

constexpr qsizetype kMaxNumberLength = 100;

bool isUnsafe(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
    // The command interpreter that opens files on Windows would read these as command
    // separators, escapes or variables in an unquoted path.
    case U'&':
    case U'^':
    case U'%':
    case U'!':
        return true;
    default:
        break;
    }
    // Characters not on the list are judged by their Unicode category, so letters, digits and
    // ordinary spaces are kept.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString prefix(DocumentType kind)
{
    switch (kind) {
    case DocumentType::Contract:
        return QStringLiteral("Contract_");
    case DocumentType::ProcesVerbal:
        return QStringLiteral("PV_");
    case DocumentType::Adresa:
        return QStringLiteral("Adresa_");
    }
    // Reached only for a value outside the three enumerators; the name then starts directly with
    // the number.
    return {};
}

QString withSafeCharacters(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isUnsafe(c))
            safe += u'_';
        else
            safe += QString::fromUcs4(&c, 1);
    }
    return safe;
}

QString safeNumber(const QString &number)
{
    const QList<uint> characters = number.toUcs4();
    // The cut counts code points, not UTF-16 units, so a surrogate pair is never split: a
    // 150-character number keeps its first 100.
    const qsizetype kept = qMin(characters.size(), kMaxNumberLength);
    return withSafeCharacters(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), kept));
}

QString forDocument(DocumentType kind, const QString &number, const QString &extension)
{
    return prefix(kind) + safeNumber(number) + u'.' + extension;
}

} // namespace ExportFileName
