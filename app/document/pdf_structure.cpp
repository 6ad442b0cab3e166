/*
 * Builds a tagged PDF's structure tree in memory, then writes it out as PDF objects. Elements live
 * in one list and are known by their index; element 0 is the Document, created by the constructor.
 * addElement appends each new element to its parent's kids in call order, which gives reading
 * order. mark records a marked-content id twice: in the element's kids and in a per-page list.
 * write is called once all pages exist; it turns the per-page lists into the parent tree, keyed by
 * page index.
 */
#include "document/pdf_structure.h"

#include <algorithm>

PdfStructure::PdfStructure()
{
    // The Document has no parent (-1), so write points its /P at the StructTreeRoot object
    // instead.
    m_elements.append({"Document", -1, {}, {}});
}

int PdfStructure::addElement(const QByteArray &type, int parent, const QString &alt)
{
    const int element = int(m_elements.size());
    m_elements.append({type, parent, alt, {}});
    // `parent` must be an existing index, so a parent always comes before its children in the
    // list.
    m_elements[parent].kids.append({element, 0, 0});
    return element;
}

int PdfStructure::mark(int element, int page)
{
    // Pages may be marked in any order; marking page 2 first creates three lists, two of them
    // empty.
    if (m_pageMarks.size() <= page)
        m_pageMarks.resize(page + 1);
    // Ids count from 0 on each page in call order, so an id is also its index in the page's list:
    // the third mark on page 1 gets id 2.
    const int markId = int(m_pageMarks[page].size());
    m_pageMarks[page].append(element);
    m_elements[element].kids.append({-1, page, markId});
    return markId;
}

int PdfStructure::write(PdfObjectWriter &writer, const QList<int> &pageObjects) const
{
    // Every object is reserved before any is written, because each element names its parent's and
    // children's object numbers.
    const int root = writer.reserve();
    QList<int> objects;
    objects.reserve(m_elements.size());
    for (qsizetype i = 0; i < m_elements.size(); ++i)
        objects.append(writer.reserve());
    const auto ref = [](int object) { return QByteArray::number(object) + " 0 R"; };

    for (qsizetype i = 0; i < m_elements.size(); ++i) {
        const Element &element = m_elements[i];
        // The element's page is that of its first marked content: its marks there are bare
        // numbers, those on later pages (a paragraph that goes on over the page) name theirs.
        const auto firstMark =
            std::find_if(element.kids.cbegin(), element.kids.cend(), [](const Kid &kid) { return kid.element < 0; });
        // An element with no marked content of its own, such as the Document, gets -1 and no /Pg
        // entry.
        const int page = firstMark == element.kids.cend() ? -1 : firstMark->page;
        QByteArray body = "<< /Type /StructElem /S /" + element.type + " /P " +
                          ref(element.parent >= 0 ? objects[element.parent] : root);
        if (page >= 0)
            body += " /Pg " + ref(pageObjects[page]);
        body += " /K [";
        for (const Kid &kid : element.kids) {
            if (kid.element >= 0)
                body += ref(objects[kid.element]);
            else if (kid.page == page)
                body += QByteArray::number(kid.markId);
            else
                body += "<< /Type /MCR /Pg " + ref(pageObjects[kid.page]) + " /MCID " + QByteArray::number(kid.markId) +
                        " >>";
            body += ' ';
        }
        body += ']';
        if (!element.alt.isEmpty())
            body += " /Alt " + PdfSyntax::textString(element.alt);
        writer.write(objects[i], body + " >>");
    }

    // For each page (its StructParents number), the element of each marked content.
    QByteArray parents;
    for (qsizetype page = 0; page < pageObjects.size(); ++page) {
        parents += QByteArray::number(page) + " [";
        // value() yields an empty list for a page with no marks, so every page still gets an
        // entry, possibly "[]".
        for (const int element : m_pageMarks.value(page))
            parents += ref(objects[element]) + ' ';
        parents += "] ";
    }
    // ParentTreeNextKey is the page count, one past the highest key used.
    writer.write(root, "<< /Type /StructTreeRoot /K [" + ref(objects[kDocument]) + "] /ParentTree << /Nums [" +
                           parents + "] >> /ParentTreeNextKey " + QByteArray::number(pageObjects.size()) + " >>");
    return root;
}
