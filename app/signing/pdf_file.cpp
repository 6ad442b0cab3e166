/*
 * Reads a PDF by text matching, only as far as its classic cross-reference tables, trailers and
 * object bodies. The constructor follows the newest startxref and then each older section through
 * /Prev. It records every in-use object's offset, keeping the newest, and takes /Size, /Root and
 * the carried entries from the newest trailer only. Later lookups cut an object's text out of the
 * bytes by that offset. The page and form-field trees are walked recursively through their
 * references, with depth bounded. Every failure is an AppError whose message begins with the file
 * being unreadable.
 */
#include "signing/pdf_file.h"

#include "models/app_error.h"

#include <QRegularExpression>

namespace {

AppError unreadable(const QString &why)
{
    return AppError(QStringLiteral("fișierul PDF nu poate fi citit: %1").arg(why));
}

QString latin1(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character, so indices in the QString equal byte offsets in the
    // QByteArray; the offset arithmetic below relies on this.
    return QString::fromLatin1(bytes);
}

// Every cross-reference section is read; a broken or looping /Prev chain ends here.
constexpr int kMaxSections = 1000;
// A page tree deeper than this is taken as a loop.
constexpr int kMaxTreeDepth = 64;

} // namespace

PdfFile::PdfFile(QByteArray bytes) : m_bytes(std::move(bytes))
{
    if (!m_bytes.startsWith("%PDF-"))
        throw unreadable(QStringLiteral("nu începe ca un PDF"));
    // The last occurrence is the one an incremental update appended, so the newest table is read
    // first.
    const qsizetype marker = m_bytes.lastIndexOf("startxref");
    if (marker < 0)
        throw unreadable(QStringLiteral("lipsește startxref"));
    // Anchored to the keyword. The 40-byte window holds "startxref", the line break and the offset
    // digits, as in "startxref\n116542\n%%EOF".
    static const QRegularExpression number(QStringLiteral("^startxref\\s+(\\d+)"));
    const QRegularExpressionMatch match = number.match(latin1(m_bytes.mid(marker, 40)));
    if (!match.hasMatch())
        throw unreadable(QStringLiteral("startxref nu arată un deplasament"));
    // Kept as well for an update's trailer, whose /Prev must point here.
    m_lastCrossReference = match.captured(1).toLongLong();
    readCrossReferences(m_lastCrossReference);
    // reference() and toInt() give 0 when a key is absent, so either zero means the newest trailer
    // lacked it.
    if (m_root == 0 || m_size == 0)
        throw unreadable(QStringLiteral("trailerul nu are /Root și /Size"));
}

void PdfFile::readCrossReferences(qsizetype offset)
{
    // `\G` pins each match to the position `at`, so the table is consumed piece by piece and any
    // stray text stops the walk. An entry is a 10-digit offset, a 5-digit generation, n or f, and
    // a one- or two-character line end.
    static const QRegularExpression subsection(QStringLiteral("\\G\\s*(\\d+)\\s+(\\d+)\\s*[\\r\\n]+"));
    static const QRegularExpression entry(QStringLiteral("\\G(\\d{10}) (\\d{5}) ([nf])\\s{1,2}"));
    static const QRegularExpression trailerStart(QStringLiteral("\\G\\s*trailer\\s*"));
    bool newest = true;
    for (int section = 0; section < kMaxSections; ++section) {
        // The offset must land on "xref". A cross-reference stream, which starts as an object,
        // fails here, as does a /Prev pointing outside the file.
        if (offset < 0 || offset >= m_bytes.size() || !m_bytes.mid(offset, 4).startsWith("xref"))
            throw unreadable(QStringLiteral("referințele încrucișate sunt comprimate sau lipsesc"));
        // Positions in `text` count from the byte just after "xref", hence the `offset + 4` when
        // bytes are cut out below.
        const QString text = latin1(m_bytes.mid(offset + 4));
        qsizetype at = 0;
        for (QRegularExpressionMatch head = subsection.match(text, at); head.hasMatch();
             head = subsection.match(text, at)) {
            at = head.capturedEnd();
            const int first = head.captured(1).toInt();
            // A subsection head "0 6" covers objects 0 to 5; "7 1" covers object 7 alone.
            const int count = head.captured(2).toInt();
            for (int i = 0; i < count; ++i) {
                const QRegularExpressionMatch line = entry.match(text, at);
                if (!line.hasMatch())
                    throw unreadable(QStringLiteral("tabel de referințe deteriorat"));
                at = line.capturedEnd();
                // The newest section read first wins: an update replaces the older object.
                if (line.captured(3) == u"n" && !m_offsets.contains(first + i))
                    m_offsets.insert(first + i, line.captured(1).toLongLong());
            }
        }
        const QRegularExpressionMatch trailerMatch = trailerStart.match(text, at);
        if (!trailerMatch.hasMatch())
            throw unreadable(QStringLiteral("lipsește trailerul"));
        // The trailer runs to the next startxref, or to the end of the file when there is none.
        const qsizetype trailerEnd = text.indexOf(QStringLiteral("startxref"), trailerMatch.capturedEnd());
        const QByteArray trailer = m_bytes.mid(offset + 4 + trailerMatch.capturedEnd(),
                                               trailerEnd < 0 ? -1 : trailerEnd - trailerMatch.capturedEnd());
        // Only the newest trailer's values count; older trailers serve only to reach the next
        // /Prev.
        if (newest) {
            static const QRegularExpression sizeEntry(QStringLiteral("/Size\\s+(\\d+)"));
            static const QRegularExpression carried(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R|/ID\\s*\\[[^\\]]*\\]"));
            m_size = sizeEntry.match(latin1(trailer)).captured(1).toInt();
            m_root = reference(trailer, "/Root");
            for (QRegularExpressionMatchIterator it = carried.globalMatch(latin1(trailer)); it.hasNext();)
                m_carried += it.next().captured().toLatin1() + ' ';
            newest = false;
        }
        static const QRegularExpression previous(QStringLiteral("/Prev\\s+(\\d+)"));
        const QRegularExpressionMatch prev = previous.match(latin1(trailer));
        // No /Prev means the oldest section has been read, and the walk ends normally.
        if (!prev.hasMatch())
            return;
        offset = prev.captured(1).toLongLong();
    }
    // Reached after kMaxSections sections without an end, as with a /Prev chain that loops.
    throw unreadable(QStringLiteral("lanțul de actualizări nu se termină"));
}

std::pair<qsizetype, qsizetype> PdfFile::objectSpan(int number) const
{
    const auto found = m_offsets.constFind(number);
    if (found == m_offsets.constEnd())
        throw unreadable(QStringLiteral("obiectul %1 lipsește").arg(number));
    const QByteArray head = QByteArray::number(number) + ' ';
    // The object number at the recorded offset confirms the table entry; the generation number is
    // not compared.
    if (!m_bytes.mid(*found, head.size()).startsWith(head))
        throw unreadable(QStringLiteral("obiectul %1 nu este unde arată tabelul").arg(number));
    const qsizetype start = m_bytes.indexOf("obj", *found);
    qsizetype end = m_bytes.indexOf("endobj", start);
    if (start < 0 || end < 0)
        throw unreadable(QStringLiteral("obiectul %1 nu se termină").arg(number));
    // PDF whitespace as tested here: space, or a byte from tab through carriage return.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // For "5 0 obj\n<< /Type /Page >>\nendobj", the span covers "<< /Type /Page >>".
    qsizetype begin = start + 3;
    while (begin < end && space(m_bytes[begin]))
        ++begin;
    while (end > begin && space(m_bytes[end - 1]))
        --end;
    return {begin, end};
}

QByteArray PdfFile::object(int number) const
{
    const auto [begin, end] = objectSpan(number);
    return m_bytes.mid(begin, end - begin);
}

qsizetype PdfFile::objectOffset(int number) const
{
    return objectSpan(number).first;
}

int PdfFile::reference(const QByteArray &dictionary, const QByteArray &key)
{
    // The key is escaped and the first match wins. "/Root 1 0 R" gives 1, and no match yields an
    // empty capture, which toInt turns into 0.
    const QRegularExpression pattern(QRegularExpression::escape(latin1(key)) +
                                     QStringLiteral("\\s+(\\d+)\\s+\\d+\\s+R"));
    return pattern.match(latin1(dictionary)).captured(1).toInt();
}

QList<int> PdfFile::references(const QByteArray &dictionary, const QByteArray &key) const
{
    QByteArray array;
    const QRegularExpression inlineArray(QRegularExpression::escape(latin1(key)) +
                                         QStringLiteral("\\s*\\[([^\\]]*)\\]"));
    // An array written in place is preferred; otherwise a reference to an array object is
    // followed; otherwise the list is empty. "/Kids [3 0 R 4 0 R]" gives [3, 4].
    if (const QRegularExpressionMatch match = inlineArray.match(latin1(dictionary)); match.hasMatch())
        array = match.captured(1).toLatin1();
    else if (const int indirect = reference(dictionary, key); indirect != 0)
        array = object(indirect);
    static const QRegularExpression item(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
    QList<int> numbers;
    for (QRegularExpressionMatchIterator it = item.globalMatch(latin1(array)); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    return numbers;
}

QList<int> PdfFile::pages() const
{
    QList<int> pages;
    // The walk starts from the catalog's /Pages entry, the page tree's root.
    collectPages(reference(object(m_root), "/Pages"), pages, 0);
    return pages;
}

void PdfFile::collectPages(int node, QList<int> &pages, int depth) const
{
    if (depth > kMaxTreeDepth)
        throw unreadable(QStringLiteral("arborele de pagini nu se termină"));
    const QByteArray dictionary = object(node);
    static const QRegularExpression pagesNode(QStringLiteral("/Type\\s*/Pages\\b"));
    // Any node not typed /Pages is taken as a page. Kids are visited in order, so the list follows
    // the document's page order.
    if (!pagesNode.match(latin1(dictionary)).hasMatch()) {
        pages << node;
        return;
    }
    for (const int kid : references(dictionary, "/Kids"))
        collectPages(kid, pages, depth + 1);
}

QList<int> PdfFile::signatures() const
{
    const QByteArray catalog = object(m_root);
    // The form may be a reference to its own object or a dictionary written inside the catalog. In
    // the second case, the catalog text from "/AcroForm" onwards is searched for /Fields.
    const int formObject = reference(catalog, "/AcroForm");
    const qsizetype formAt = catalog.indexOf("/AcroForm");
    // A catalog with no form at all has no signatures.
    if (formObject == 0 && formAt < 0)
        return {};
    QList<int> signatures;
    for (const int field : references(formObject != 0 ? object(formObject) : catalog.mid(formAt), "/Fields"))
        collectSignatures(field, false, signatures, 0);
    return signatures;
}

// A field's type is inherited by its kids: a signature's widget may be a kid of the field that
// says it is one.
void PdfFile::collectSignatures(int field, bool signatureField, QList<int> &signatures, int depth) const
{
    if (depth > kMaxTreeDepth)
        throw unreadable(QStringLiteral("arborele câmpurilor nu se termină"));
    const QByteArray dictionary = object(field);
    static const QRegularExpression signatureType(QStringLiteral("/FT\\s*/Sig\\b"));
    // Once a field is a signature field, every field below it is treated as one too.
    signatureField = signatureField || signatureType.match(latin1(dictionary)).hasMatch();
    // A field that has not been signed has no /V and adds nothing. A value already listed is not
    // repeated.
    if (const int value = reference(dictionary, "/V"); signatureField && value != 0 && !signatures.contains(value))
        signatures << value;
    for (const int kid : references(dictionary, "/Kids"))
        collectSignatures(kid, signatureField, signatures, depth + 1);
}
