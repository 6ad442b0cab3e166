/*
 * For a character the document's face lacks, finds an installed face that has it and hands out one
 * shared PdfFont per face file. faceFor first checks a per-process cache keyed by character and
 * weight. On a miss, bestFaceFile asks fontconfig for sans-serif faces in preference order and
 * keeps the first one that covers the character, has outlines and is not a colour face. A second
 * cache keyed by file and face index then makes sure each file is loaded once. One mutex guards
 * both caches, so lookups from several threads run one after another.
 */
#include "document/font_fallback.h"

#include <QHash>
#include <QMutex>
#include <fontconfig/fontconfig.h>

namespace {

// A font file and the index of the face inside it; collection files hold more than one face.
struct FaceFile {
    QString path;
    int index = 0;
};

// The first face in fontconfig's order of preference for a sans-serif text that has the
// character as an outline in black (a colour emoji face cannot be embedded as a PDF font).
std::optional<FaceFile> bestFaceFile(char32_t codePoint, bool bold)
{
    FcConfig *config = FcConfigGetCurrent();
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcCharSet *wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitution steps must run before FcFontSort so that the pattern carries the
    // configured and default values the sort compares against.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    std::optional<FaceFile> found;
    FcResult result = FcResultNoMatch;
    // With trimming off the sorted set keeps every candidate, so each one is checked for the
    // character here rather than trusting coverage; the set is destroyed once the loop ends.
    if (FcFontSet *sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont && !found; ++i) {
            FcPattern *candidate = sorted->fonts[i];
            FcCharSet *charset = nullptr;
            FcBool outline = FcFalse;
            FcBool colour = FcFalse;
            FcChar8 *file = nullptr;
            int index = 0;
            if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, codePoint) ||
                FcPatternGetBool(candidate, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                (FcPatternGetBool(candidate, FC_COLOR, 0, &colour) == FcResultMatch && colour) ||
                FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            // The return value is ignored: a pattern without an index leaves 0, the first face.
            FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
            found = FaceFile{QString::fromUtf8(reinterpret_cast<const char *>(file)), index};
        }
        FcFontSetDestroy(sorted);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

namespace FontFallback {

std::shared_ptr<const PdfFont> faceFor(char32_t codePoint, bool bold)
{
    static QMutex mutex;
    static QHash<quint64, std::shared_ptr<const PdfFont>> byCharacter;
    static QHash<QString, std::shared_ptr<const PdfFont>> byFile;
    const QMutexLocker lock(&mutex);
    // Bold takes bit 32, above any code point, e.g. U+0041 bold gives 0x100000041.
    const quint64 key = quint64(codePoint) | (bold ? 1ULL << 32 : 0);
    if (const auto it = byCharacter.constFind(key); it != byCharacter.constEnd())
        return *it;

    std::shared_ptr<const PdfFont> face;
    if (const std::optional<FaceFile> file = bestFaceFile(codePoint, bold)) {
        const QString id = file->path + u'#' + QString::number(file->index);
        auto known = byFile.find(id);
        if (known == byFile.end())
            known = byFile.insert(id, EmbeddedFont::fromFile(file->path, unsigned(file->index)));
        // A face whose map promises the character but has no glyph for it is no help.
        if (*known && (*known)->hasGlyph(codePoint))
            face = *known;
    }
    // A null result is cached too, so a character no face has is searched for only once.
    byCharacter.insert(key, face);
    return face;
}

} // namespace FontFallback
