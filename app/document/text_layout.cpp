#include "document/text_layout.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Item {
    ShapedGlyph glyph;
    bool isTab = false;
    bool isSpace = false;
    // A line may be broken before this item.
    bool breakBefore = false;
    // A combining mark, which stays with the letter before it.
    bool isMark = false;
};

bool isDrawn(char32_t c)
{
    return c == u'\t' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0));
}

std::vector<Item> shape(QStringView paragraph, const PdfFont &font)
{
    std::vector<bool> breakAt(std::size_t(paragraph.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph.data(), int(paragraph.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        breakAt[std::size_t(at)] = finder.boundaryReasons().testFlag(QTextBoundaryFinder::BreakOpportunity);

    std::vector<Item> items;
    items.reserve(std::size_t(paragraph.size()));
    bool breakPending = false;
    for (qsizetype i = 0; i < paragraph.size();) {
        breakPending = breakPending || (i > 0 && breakAt[std::size_t(i)]);
        char32_t c = paragraph[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < paragraph.size() && paragraph[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(paragraph[i], paragraph[i + 1]);
            length = 2;
        }
        i += length;
        if (!isDrawn(c))
            continue;
        Item item;
        item.isTab = c == u'\t';
        item.isSpace = item.isTab || QChar::isSpace(c);
        // No mark comes before the combining diacritics' block.
        item.isMark = c >= 0x300 && QChar::isMark(c);
        item.glyph = item.isTab ? ShapedGlyph{c, 0, 0} : font.glyph(c);
        item.breakBefore = std::exchange(breakPending, false);
        items.push_back(item);
    }
    return items;
}

// Where the pen stands on a line, and where its last visible character ends.
struct Reach {
    qreal pen = 0;
    qreal visibleEnd = 0;
};

// Places items on one line after another, tabs included, and collects the lines.
class LineBuilder {
public:
    LineBuilder(qreal scale, qreal tabStop) : m_scale(scale), m_tabStop(tabStop) {}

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

    void add(const Item &item)
    {
        m_reach = reachWith(m_reach, item);
        m_empty = false;
        if (item.isTab || !m_glyphs) {
            m_line.pieces.append(LaidOutLine::Piece{item.isTab ? m_reach.pen : 0, {}});
            m_glyphs = &m_line.pieces.last().glyphs;
            if (item.isTab)
                return;
        }
        m_glyphs->append(item.glyph);
        if (!item.isSpace)
            m_lastVisible = {m_line.pieces.size(), m_glyphs->size()};
    }

    [[nodiscard]] bool isEmpty() const { return m_empty; }

    void endLine()
    {
        // Spaces that end the line hang past it: they are neither drawn nor measured.
        m_line.pieces.resize(m_lastVisible.pieces);
        if (!m_line.pieces.isEmpty())
            m_line.pieces.last().glyphs.resize(m_lastVisible.glyphs);
        m_line.width = m_reach.visibleEnd;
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
    };

    qreal m_scale;
    qreal m_tabStop;
    Reach m_reach;
    LastVisible m_lastVisible;
    bool m_empty = true;
    LaidOutLine m_line;
    // The glyphs of the line's last piece; null before its first piece.
    QList<ShapedGlyph> *m_glyphs = nullptr;
    QList<LaidOutLine> m_lines;
};

} // namespace

QList<LaidOutLine> TextLayout::breakLines(QStringView paragraph, const PdfFont &font, qreal pixelSize, qreal width,
                                          qreal tabStop)
{
    const std::vector<Item> items = shape(paragraph, font);
    LineBuilder builder(pixelSize / 1000, tabStop);
    std::size_t next = 0;
    while (next < items.size()) {
        // The stretch up to the next place where the line may break.
        std::size_t end = next + 1;
        while (end < items.size() && !items[end].breakBefore)
            ++end;
        const bool fits = builder.reachAfter(items, next, end).visibleEnd <= width;
        if (!fits && !builder.isEmpty()) {
            builder.endLine();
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

qreal TextLayout::naturalWidth(QStringView paragraph, const PdfFont &font, qreal pixelSize, qreal tabStop)
{
    return breakLines(paragraph, font, pixelSize, std::numeric_limits<qreal>::infinity(), tabStop).constFirst().width;
}
