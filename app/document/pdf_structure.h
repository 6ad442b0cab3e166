#pragma once

#include "document/pdf_objects.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The logical structure of a tagged PDF: a tree of elements (headings, paragraphs, tables,
// figures) under one Document element, in reading order, each holding the marked content of
// the pages that shows it. Screen readers and text extraction follow it.
class PdfStructure {
public:
    // The Document element, the root of every other.
    static constexpr int kDocument = 0;

    PdfStructure();

    // A new element of the given type (P, H1, Table, Figure...) as the last child of `parent`;
    // `alt` is the text a reader says for a figure.
    [[nodiscard]] int addElement(const QByteArray &type, int parent, const QString &alt = {});
    [[nodiscard]] const QByteArray &typeOf(int element) const { return m_elements[element].type; }
    // Ties the next marked content of page `page` (from 0) to the element; answers its id.
    [[nodiscard]] int mark(int element, int page);

    // Writes the elements and the tree's root for the pages' objects; answers the root's number.
    [[nodiscard]] int write(PdfObjectWriter &writer, const QList<int> &pageObjects) const;

private:
    // A child element, or a page's marked content.
    struct Kid {
        int element = -1;
        int page = 0;
        int markId = 0;
    };
    struct Element {
        QByteArray type;
        int parent = -1;
        QString alt;
        QList<Kid> kids;
    };

    QList<Element> m_elements;
    // For each page, the element of each of its marked contents by id.
    QList<QList<int>> m_pageMarks;
};
