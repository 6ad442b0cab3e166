#include "document/document_fonts.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QResource>

namespace {

// The file's bytes. A resource compiled in uncompressed is used where it lies, without a copy:
// only the parts of a face that a document needs are ever read.
QByteArray fileBytes(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a font file once per process; null when it is unusable.
std::shared_ptr<const PdfFont> loadedFont(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const PdfFont>> fonts;
    const QMutexLocker lock(&mutex);
    if (const auto it = fonts.constFind(path); it != fonts.constEnd())
        return *it;

    std::shared_ptr<const PdfFont> font = EmbeddedFont::fromData(fileBytes(path));
    fonts.insert(path, font);
    return font;
}

} // namespace

DocumentFonts DocumentFonts::load()
{
    return fromFiles(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"),
                     QStringLiteral(":/assets/fonts/Roboto-Bold.ttf"));
}

DocumentFonts DocumentFonts::fromFiles(const QString &regularPath, const QString &boldPath)
{
    DocumentFonts fonts;
    fonts.m_regular = loadedFont(regularPath);
    fonts.m_bold = loadedFont(boldPath);
    return fonts.isLoaded() ? fonts : none();
}

std::shared_ptr<const PdfFont> DocumentFonts::face(bool bold) const
{
    if (!isLoaded())
        return StandardFont::helvetica(bold);
    return bold ? m_bold : m_regular;
}
