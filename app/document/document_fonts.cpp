#include "document/document_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace {

// Registers a font file once per process; the family it declares, or "" when it is unusable.
QString registeredFamily(const QString &path)
{
    static QHash<QString, QString> families;
    if (const auto it = families.constFind(path); it != families.constEnd())
        return *it;

    QString family;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        const QStringList declared = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!declared.isEmpty())
            family = declared.constFirst();
    }
    families.insert(path, family);
    return family;
}

} // namespace

DocumentFonts DocumentFonts::load()
{
    return fromFiles(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"),
                     QStringLiteral(":/assets/fonts/Roboto-Bold.ttf"));
}

DocumentFonts DocumentFonts::fromFiles(const QString &regularPath, const QString &boldPath)
{
    const QString regular = registeredFamily(regularPath);
    const QString bold = registeredFamily(boldPath);
    // The two files are the regular and bold faces of one family, chosen by weight.
    if (regular.isEmpty() || bold.isEmpty() || regular != bold)
        return none();
    return DocumentFonts(regular);
}

QFont DocumentFonts::font(qreal pointSize, bool bold) const
{
    QFont font = isLoaded() ? QFont(m_family) : QFont(QStringLiteral("Helvetica"));
    if (!isLoaded())
        font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping "fi" stays two letters, so the text reads back exactly as written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
