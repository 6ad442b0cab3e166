#pragma once

#include "document/document_content.h"

#include <QByteArray>
#include <QString>
#include <optional>

// How one paragraph of the Word file is set.
struct DocxParaOptions {
    bool bold = false;
    int size = 22;         // half-points
    int spacingBefore = 0; // twentieths of a point
};

// Writes a document's content as a minimal Word package (.docx): six fixed-form XML parts in
// UTF-8, deflated into a ZIP archive. No word processor is involved.
class DocxGenerator {
public:
    using ParaOptions = DocxParaOptions;

    // The .docx file's bytes: heading, sections (one paragraph per line), signature table.
    [[nodiscard]] static QByteArray genereaza(const std::optional<QString> &clientName, const QString &dateText,
                                              const ContentSections &sections, const QString &documentNumber);

    // The text of "word/document.xml", in UTF-8.
    [[nodiscard]] static QByteArray _document(const std::optional<QString> &clientName, const QString &dateText,
                                              const ContentSections &sections, const QString &documentNumber);
    // One paragraph of already escaped text; `depth` is its indentation level in the part.
    [[nodiscard]] static QString _para(const QString &escapedText, ParaOptions options = {}, int depth = 0);
    [[nodiscard]] static QString _paraCenter(const QString &escapedText, int size, int depth = 0);
    [[nodiscard]] static QString _paraEmpty(int depth = 0);
    // XML escaping of "&", "<", ">", the double quote and the apostrophe. Characters XML 1.0
    // does not allow (control characters other than tab, line feed and carriage return) are
    // left out, since a single one makes the whole file unreadable.
    [[nodiscard]] static QString _esc(const QString &text);

    // The document's properties: its title (the contract's heading and number) and language.
    [[nodiscard]] static QByteArray corePropertiesXml(const QString &documentNumber);
    // The four parts that are the same in every file, in UTF-8.
    [[nodiscard]] static QByteArray contentTypesXml();
    [[nodiscard]] static QByteArray packageRelationshipsXml();
    [[nodiscard]] static QByteArray documentRelationshipsXml();
    [[nodiscard]] static QByteArray stylesXml();
};
