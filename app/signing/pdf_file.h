#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <utility>

// A finished PDF file read just enough to add to it by an incremental update or to check its
// signatures: its cross-reference tables (followed back through /Prev), its trailer and its
// objects' text.
// Files whose cross-references are streams (PDF 1.5 compression) are refused.
class PdfFile {
public:
    // An AppError when the bytes are not a PDF this reader follows.
    explicit PdfFile(QByteArray bytes);

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    // The trailer's /Size: the first number free for a new object.
    [[nodiscard]] int size() const { return m_size; }
    [[nodiscard]] int root() const { return m_root; }
    // The newest trailer's entries that an update's trailer repeats (/Info, /ID), as text.
    [[nodiscard]] QByteArray carriedTrailerEntries() const { return m_carried; }
    // Where the newest cross-reference table starts.
    [[nodiscard]] qsizetype lastCrossReference() const { return m_lastCrossReference; }

    // Object `number`'s value: the text between "N G obj" and "endobj", trimmed.
    [[nodiscard]] QByteArray object(int number) const;
    // Where object(`number`)'s text starts in bytes().
    [[nodiscard]] qsizetype objectOffset(int number) const;
    // The pages' object numbers in order.
    [[nodiscard]] QList<int> pages() const;
    // The signature dictionaries' object numbers: the values of the form's signature fields
    // that have been signed, in the form's order.
    [[nodiscard]] QList<int> signatures() const;

    // The object number of the reference `key` makes in `dictionary` ("/Key N 0 R"); 0 when none.
    [[nodiscard]] static int reference(const QByteArray &dictionary, const QByteArray &key);
    // The object numbers of an array of references; the array is `key`'s value in `dictionary`,
    // written there or as an object of its own.
    [[nodiscard]] QList<int> references(const QByteArray &dictionary, const QByteArray &key) const;

private:
    void readCrossReferences(qsizetype offset);
    // Where object `number`'s trimmed text starts and ends in m_bytes.
    [[nodiscard]] std::pair<qsizetype, qsizetype> objectSpan(int number) const;
    void collectPages(int node, QList<int> &pages, int depth) const;
    void collectSignatures(int field, bool signatureField, QList<int> &signatures, int depth) const;

    QByteArray m_bytes;
    QHash<int, qsizetype> m_offsets;
    int m_size = 0;
    int m_root = 0;
    QByteArray m_carried;
    qsizetype m_lastCrossReference = 0;
};
