#include "document/text_layout.h"

#include "document/font_fallback.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr char32_t kSoftHyphen = 0xAD;

using Faces = std::vector<std::shared_ptr<const PdfFont>>;

struct Item {
    ShapedGlyph glyph;
    // The face in the paragraph's list of faces.
    std::size_t face = 0;
    bool isTab = false;
    bool isSpace = false;
    // A line may be broken before this item.
    bool breakBefore = false;
    // A line broken before this item ends with a hyphen: a soft hyphen stood there.
    bool hyphenBefore = false;
    // A combining mark, which stays with the letter before it.
    bool isMark = false;
};

// Characters with no shape of their own: the soft hyphen (shown only where a line breaks),
// the zero-width spaces and joiners, the direction marks.
bool isInvisible(char32_t c)
{
    return c == kSoftHyphen || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

bool isDrawn(char32_t c)
{
    return c == u'\t' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !isInvisible(c));
}

char32_t codePointAt(QStringView text, qsizetype at, qsizetype *length = nullptr)
{
    const char32_t c = text[at].unicode();
    const bool pair = QChar::isHighSurrogate(c) && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    if (length)
        *length = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : c;
}

// A stretch of the paragraph drawn with one face.
struct Run {
    qsizetype from = 0;
    qsizetype to = 0;
    std::size_t face = 0;
};

// Characters drawn with the face of the text around them.
bool followsItsNeighbours(char32_t c)
{
    return c < 0x20 || QChar::isSpace(c) || QChar::isMark(c) || isInvisible(c) || (c >= 0xFE00 && c <= 0xFE0F);
}

// The paragraph cut where the face changes: a character the document's face lacks is drawn
// with a fallback face that has it; spaces, marks and invisible characters stay with the
// face around them.
void runsOf(QStringView paragraph, Faces &faces, std::vector<Run> &runs)
{
    const PdfFont &primary = *faces.front();
    for (qsizetype at = 0, length = 1; at < paragraph.size(); at += length) {
        const char32_t c = codePointAt(paragraph, at, &length);
        const std::size_t current = runs.empty() ? 0 : runs.back().face;
        std::size_t face = 0;
        // Most text is in the document's face: what it draws is looked up in it alone.
        if (current != 0 && followsItsNeighbours(c)) {
            face = current;
        } else if (!primary.hasGlyph(c) && !followsItsNeighbours(c)) {
            if (std::shared_ptr<const PdfFont> fallback = FontFallback::faceFor(c, primary.isBold())) {
                const auto known = std::find(faces.begin(), faces.end(), fallback);
                face = std::size_t(known - faces.begin());
                if (known == faces.end())
                    faces.push_back(std::move(fallback));
            }
        }
        if (runs.empty() || current != face)
            runs.push_back({at, at, face});
        runs.back().to = at + length;
    }
}

// The paragraph as items to place on lines, in `items`.
void shape(QStringView paragraph, Faces &faces, std::vector<Item> &items)
{
    // Working memory reused from paragraph to paragraph.
    thread_local std::vector<bool> breakAt;
    thread_local std::vector<Run> runs;
    thread_local std::vector<PlacedGlyph> glyphs;
    thread_local std::vector<std::size_t> glyphFaces;
    breakAt.assign(std::size_t(paragraph.size()) + 1, false);
    runs.clear();
    glyphs.clear();
    glyphFaces.clear();
    items.clear();

    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph.data(), int(paragraph.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        breakAt[std::size_t(at)] = finder.boundaryReasons().testFlag(QTextBoundaryFinder::BreakOpportunity);

    runsOf(paragraph, faces, runs);
    for (const Run &run : runs) {
        faces[run.face]->shape(paragraph, run.from, run.to, glyphs);
        glyphFaces.resize(glyphs.size(), run.face);
    }

    items.reserve(glyphs.size());
    bool breakPending = false;
    bool hyphenPending = false;
    qsizetype previousAt = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        const PlacedGlyph &placed = glyphs[g];
        // The break opportunities passed since the previous glyph, invisible characters' among them.
        for (qsizetype at = previousAt + 1; at <= placed.at; ++at) {
            if (breakAt[std::size_t(at)]) {
                breakPending = true;
                hyphenPending = paragraph[at - 1] == QChar(kSoftHyphen);
            }
        }
        const bool sameCharacter = g > 0 && placed.at == previousAt;
        previousAt = placed.at;
        const char32_t c = codePointAt(paragraph, placed.at);
        if (!isDrawn(c))
            continue;
        Item item;
        item.face = glyphFaces[g];
        item.isTab = c == u'\t';
        item.isSpace = item.isTab || QChar::isSpace(c);
        // No mark comes before the combining diacritics' block.
        item.isMark = sameCharacter || (c >= 0x300 && QChar::isMark(c));
        item.glyph = item.isTab ? ShapedGlyph{c, 0, 0} : placed.glyph;
        item.breakBefore = std::exchange(breakPending, false);
        item.hyphenBefore = std::exchange(hyphenPending, false) && item.breakBefore;
        items.push_back(item);
    }
}

// Where the pen stands on a line, and where its last visible character ends.
struct Reach {
    qreal pen = 0;
    qreal visibleEnd = 0;
};

// Places items on one line after another, tabs included, and collects the lines.
class LineBuilder {
public:
    LineBuilder(const Faces &faces, qreal scale, qreal tabStop) : m_faces(faces), m_scale(scale), m_tabStop(tabStop) {}

    [[nodiscard]] Reach reach() const { return m_reach; }

    [[nodiscard]] Reach reachWith(Reach reach, const Item &item) const
    {
        reach.pen = item.isTab ? (std::floor(reach.pen / m_tabStop + 1e-9) + 1) * m_tabStop
                               : reach.pen + item.glyph.advance * m_scale;
        if (!item.isSpace)
            reach.visibleEnd = reach.pen;
        return reach;
    }

    // The reach after the items [from, to) were added to the line.
    [[nodiscard]] Reach reachAfter(const std::vector<Item> &items, std::size_t from, std::size_t to) const
    {
        Reach reach = m_reach;
        for (std::size_t i = from; i < to; ++i)
            reach = reachWith(reach, items[i]);
        return reach;
    }

    // The hyphen that ends a line broken at a soft hyphen, in the face of the letter before it.
    [[nodiscard]] ShapedGlyph hyphen(std::size_t face) const { return m_faces[face]->glyph(u'-'); }

    void add(const Item &item)
    {
        const qreal before = m_reach.pen;
        m_reach = reachWith(m_reach, item);
        m_empty = false;
        // A tab starts a piece at its stop; a change of face, where the pen stands.
        if (item.isTab || !m_glyphs || m_face != item.face) {
            m_line.pieces.append(LaidOutLine::Piece{item.isTab ? m_reach.pen : before, m_faces[item.face], {}});
            m_glyphs = &m_line.pieces.last().glyphs;
            m_face = item.face;
            if (item.isTab)
                return;
        }
        m_glyphs->append(item.glyph);
        if (!item.isSpace)
            m_lastVisible = {m_line.pieces.size(), m_glyphs->size(), item.face};
    }

    [[nodiscard]] bool isEmpty() const { return m_empty; }

    // Ends the line; `hyphenated` when it breaks at a soft hyphen.
    void endLine(bool hyphenated = false)
    {
        // Spaces that end the line hang past it: they are neither drawn nor measured.
        m_line.pieces.resize(m_lastVisible.pieces);
        m_line.width = m_reach.visibleEnd;
        if (!m_line.pieces.isEmpty()) {
            QList<ShapedGlyph> &glyphs = m_line.pieces.last().glyphs;
            glyphs.resize(m_lastVisible.glyphs);
            if (hyphenated) {
                const ShapedGlyph hyphen = this->hyphen(m_lastVisible.face);
                glyphs.append(hyphen);
                m_line.width += hyphen.advance * m_scale;
            }
        }
        m_lines.append(std::exchange(m_line, {}));
        m_glyphs = nullptr;
        m_reach = {};
        m_lastVisible = {};
        m_empty = true;
    }

    [[nodiscard]] QList<LaidOutLine> takeLines() { return std::move(m_lines); }

private:
    struct LastVisible {
        qsizetype pieces = 0;
        qsizetype glyphs = 0;
        std::size_t face = 0;
    };

    const Faces &m_faces;
    qreal m_scale;
    qreal m_tabStop;
    Reach m_reach;
    LastVisible m_lastVisible;
    bool m_empty = true;
    LaidOutLine m_line;
    // The glyphs of the line's last piece and their face; null before its first piece.
    QList<ShapedGlyph> *m_glyphs = nullptr;
    std::size_t m_face = 0;
    QList<LaidOutLine> m_lines;
};

} // namespace

QList<LaidOutLine> TextLayout::breakLines(QStringView paragraph, const std::shared_ptr<const PdfFont> &font,
                                          qreal pixelSize, qreal width, qreal tabStop)
{
    Faces faces{font};
    thread_local std::vector<Item> items;
    shape(paragraph, faces, items);
    LineBuilder builder(faces, pixelSize / 1000, tabStop);
    std::size_t next = 0;
    while (next < items.size()) {
        // The stretch up to the next place where the line may break, with the hyphen that
        // would end the line there.
        std::size_t end = next + 1;
        while (end < items.size() && !items[end].breakBefore)
            ++end;
        const bool hyphenAtEnd = end < items.size() && items[end].hyphenBefore;
        const qreal hyphen = hyphenAtEnd ? builder.hyphen(items[end - 1].face).advance * pixelSize / 1000 : 0;
        const bool fits = builder.reachAfter(items, next, end).visibleEnd + hyphen <= width;
        if (!fits && !builder.isEmpty()) {
            builder.endLine(items[next].hyphenBefore);
            continue;
        }
        if (!fits) {
            // A word wider than the line: as many of its letters as fit, at least one, with
            // the marks that belong to them; the rest goes on the next line.
            Reach reach = builder.reachWith(builder.reach(), items[next]);
            std::size_t cut = next + 1;
            for (; cut < end; ++cut) {
                const Reach longer = builder.reachWith(reach, items[cut]);
                if (!items[cut].isMark && longer.visibleEnd > width)
                    break;
                reach = longer;
            }
            end = cut;
        }
        for (; next < end; ++next)
            builder.add(items[next]);
        if (!fits)
            builder.endLine();
    }
    // The last line, unless a cut word just ended it; an empty paragraph is one empty line.
    if (!builder.isEmpty() || items.empty())
        builder.endLine();
    return builder.takeLines();
}

qreal TextLayout::naturalWidth(QStringView paragraph, const std::shared_ptr<const PdfFont> &font, qreal pixelSize,
                               qreal tabStop)
{
    return breakLines(paragraph, font, pixelSize, std::numeric_limits<qreal>::infinity(), tabStop).constFirst().width;
}
