#include "document/font_face.h"

#include <QFile>
#include <QMutexLocker>
#include <QString>
#include <array>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

namespace {

constexpr qsizetype kMaxCachedWords = 200000;

int bigEndian16(const QByteArray &bytes, qsizetype offset)
{
    if (offset + 2 > bytes.size())
        return 0;
    return qint16(quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1])));
}

// Kerning and mark positioning come with HarfBuzz's defaults; ligatures are turned off so that
// "fi" stays two glyphs a reader copies as two letters.
const std::array<hb_feature_t, 2> &shapingFeatures()
{
    static const std::array<hb_feature_t, 2> features = [] {
        std::array<hb_feature_t, 2> list{};
        hb_feature_from_string("-liga", -1, &list[0]);
        hb_feature_from_string("-clig", -1, &list[1]);
        return list;
    }();
    return features;
}

} // namespace

FontFace::FontFace(hb_blob_t *blob, unsigned index, QByteArray data)
    : m_data(std::move(data)), m_face(hb_face_create(blob, index)), m_font(hb_font_create(m_face)),
      m_unitsPerEm(int(hb_face_get_upem(m_face)))
{
    hb_blob_destroy(blob);
    // Positions in font units, as the font's tables hold them.
    hb_font_set_scale(m_font, m_unitsPerEm, m_unitsPerEm);
}

FontFace::~FontFace()
{
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

std::unique_ptr<FontFace> FontFace::fromData(const QByteArray &data)
{
    hb_blob_t *blob =
        hb_blob_create(data.constData(), unsigned(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    std::unique_ptr<FontFace> face(new FontFace(blob, 0, data));
    return face->isUsable() ? std::move(face) : nullptr;
}

std::unique_ptr<FontFace> FontFace::fromFile(const QString &path, unsigned index)
{
    std::unique_ptr<FontFace> face(
        new FontFace(hb_blob_create_from_file(QFile::encodeName(path).constData()), index, {}));
    return face->isUsable() ? std::move(face) : nullptr;
}

// HarfBuzz reads whatever a file holds; a face the PDF can use maps characters, measures its
// glyphs and has their outlines, in glyf or in CFF.
bool FontFace::isUsable() const
{
    if (hb_face_get_glyph_count(m_face) == 0)
        return false;
    std::array<hb_tag_t, 64> tags{};
    QList<hb_tag_t> present;
    for (unsigned start = 0, count = unsigned(tags.size()); count == tags.size(); start += count) {
        count = unsigned(tags.size());
        hb_face_get_table_tags(m_face, start, &count, tags.data());
        present.append(QList<hb_tag_t>(tags.begin(), tags.begin() + count));
    }
    const auto has = [&present](const char *tag) { return present.contains(HB_TAG(tag[0], tag[1], tag[2], tag[3])); };
    // HarfBuzz reads a broken size as 1000 units, but a subset would carry it on.
    const int unitsPerEm = bigEndian16(table("head"), 18) & 0xFFFF;
    return has("head") && has("hhea") && has("hmtx") && has("cmap") && ((has("glyf") && has("loca")) || has("CFF ")) &&
           unitsPerEm >= 16 && unitsPerEm <= 16384;
}

int FontFace::glyphCount() const
{
    return int(hb_face_get_glyph_count(m_face));
}

quint32 FontFace::glyphIndex(char32_t codePoint) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_font, codePoint, &glyph) ? glyph : 0;
}

int FontFace::advanceWidth(quint32 glyph) const
{
    return hb_font_get_glyph_h_advance(m_font, glyph);
}

void FontFace::shape(QStringView text, qsizetype from, qsizetype to, std::vector<FaceGlyph> &out) const
{
    // Documents repeat their words: each word, with the spaces after it, is shaped once and
    // then reused. The character after the spaces is its context, for the kerning between a
    // space and the letter that follows it.
    for (qsizetype start = from; start < to;) {
        qsizetype end = start;
        while (end < to && text[end] != u' ')
            ++end;
        while (end < to && text[end] == u' ')
            ++end;
        const qsizetype contextEnd =
            std::min(text.size(), end + (end < text.size() && text[end].isHighSurrogate() ? 2 : 1));
        appendWord(text.sliced(start, contextEnd - start), end - start, start, out);
        start = end;
    }
}

void FontFace::appendWord(QStringView textWithContext, qsizetype length, qsizetype at,
                          std::vector<FaceGlyph> &out) const
{
    const std::u16string_view text(textWithContext.utf16(), std::size_t(textWithContext.size()));
    const QMutexLocker lock(&m_wordsMutex);
    auto known = m_words.find(text);
    // The same characters split another way between word and context (at a change of face)
    // are shaped again.
    if (known == m_words.end() || known->second.length != length) {
        // A process that sets ever new text keeps a bounded memory of it.
        if (m_words.size() >= kMaxCachedWords)
            m_words.clear();
        known = m_words.insert_or_assign(std::u16string(text), ShapedWord{length, shapeWord(textWithContext, length)})
                    .first;
    }
    for (FaceGlyph glyph : known->second.glyphs) {
        glyph.at += at;
        out.push_back(glyph);
    }
}

std::vector<FaceGlyph> FontFace::shapeWord(QStringView textWithContext, qsizetype length) const
{
    thread_local const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> reused(hb_buffer_create(),
                                                                                         &hb_buffer_destroy);
    hb_buffer_t *buffer = reused.get();
    hb_buffer_clear_contents(buffer);
    // The context is shaped with the word, for the pair it makes with the word's last glyph,
    // and then left out: HarfBuzz positions no pair across the end of what it shapes.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(textWithContext.utf16()),
                        int(textWithContext.size()), 0, int(textWithContext.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    const auto &features = shapingFeatures();
    hb_shape(m_font, buffer, features.data(), unsigned(features.size()));

    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<FaceGlyph> glyphs;
    glyphs.reserve(count);
    for (unsigned i = 0; i < count && qsizetype(infos[i].cluster) < length; ++i)
        glyphs.push_back({infos[i].codepoint, qsizetype(infos[i].cluster), positions[i].x_advance,
                          positions[i].x_offset, positions[i].y_offset});
    return glyphs;
}

int FontFace::ascender() const
{
    hb_position_t value = 0;
    hb_ot_metrics_get_position_with_fallback(m_font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value);
    return value;
}

int FontFace::descender() const
{
    hb_position_t value = 0;
    hb_ot_metrics_get_position_with_fallback(m_font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value);
    return value;
}

// The OS/2 table's value; a face without one gives its ascender, as PDF readers expect.
int FontFace::capHeight() const
{
    hb_position_t value = 0;
    return hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_CAP_HEIGHT, &value) && value > 0 ? value : ascender();
}

QByteArray FontFace::table(const char tag[4]) const
{
    hb_blob_t *blob = hb_face_reference_table(m_face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    return bytes;
}

// HarfBuzz has no call for the box of all glyphs, which the head table keeps.
FontFace::Box FontFace::boundingBox() const
{
    const QByteArray head = table("head");
    return {bigEndian16(head, 36), bigEndian16(head, 38), bigEndian16(head, 40), bigEndian16(head, 42)};
}

double FontFace::italicAngle() const
{
    return hb_style_get_value(m_font, HB_STYLE_TAG_SLANT_ANGLE);
}

// The OS/2 weight, or the head table's bold flag for a face that sets only that.
bool FontFace::isBold() const
{
    const QByteArray head = table("head");
    return hb_style_get_value(m_font, HB_STYLE_TAG_WEIGHT) >= 600 || (bigEndian16(head, 44) & 1) != 0;
}

// The post table's flag, which HarfBuzz does not expose.
bool FontFace::isFixedPitch() const
{
    const QByteArray post = table("post");
    return post.size() >= 16 && (bigEndian16(post, 12) != 0 || bigEndian16(post, 14) != 0);
}

bool FontFace::hasCffOutlines() const
{
    hb_blob_t *cff = hb_face_reference_table(m_face, HB_TAG('C', 'F', 'F', ' '));
    const bool present = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);
    return present;
}

QByteArray FontFace::postScriptName() const
{
    // The English record, else the one in whichever language the face names itself.
    QList<hb_language_t> languages{HB_LANGUAGE_INVALID};
    unsigned count = 0;
    const hb_ot_name_entry_t *entries = hb_ot_name_list_names(m_face, &count);
    for (unsigned i = 0; i < count; ++i) {
        if (entries[i].name_id == HB_OT_NAME_ID_POSTSCRIPT_NAME)
            languages.append(entries[i].language);
    }
    for (const hb_language_t language : languages) {
        char name[128] = {};
        unsigned length = sizeof name;
        hb_ot_name_get_utf8(m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME, language, &length, name);
        QByteArray cleaned;
        for (const char c : QByteArrayView(name, qsizetype(length))) {
            if (c > 0x20 && c < 0x7F && !QByteArrayView("()<>[]{}/%#").contains(c))
                cleaned += c;
        }
        if (!cleaned.isEmpty())
            return cleaned;
    }
    return QByteArrayLiteral("Font");
}

QByteArray FontFace::subset(const QList<quint16> &glyphs) const
{
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t *glyphSet = hb_subset_input_glyph_set(input);
    for (const quint16 glyph : glyphs)
        hb_set_add(glyphSet, glyph);
    // The PDF addresses glyphs by their number in the whole face, and draws .notdef's box for a
    // character no installed font has.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // The PDF does the shaping's work itself and names the characters in its own map.
    hb_set_t *dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "kern", "name", "morx", "DSIG", "BASE", "JSTF", "MATH"})
        hb_set_add(dropped, HB_TAG(tag[0], tag[1], tag[2], tag[3]));

    QByteArray bytes;
    if (hb_face_t *subset = hb_subset_or_fail(m_face, input)) {
        hb_blob_t *blob = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        bytes = QByteArray(data, qsizetype(length));
        hb_blob_destroy(blob);
        hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    return bytes;
}
