// The saved-content reader on any JSON list, for each kind of document. Content that was read
// and saved must read back with the same signature block and sections, and save the same again.
#include "fuzz_check.h"

#include "document/document_content.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isArray())
        return 0;
    const QJsonArray saved = document.array();
    const SignatureBlock initial{.prestator = QStringLiteral("PRESTATORUL,"), .functie = QStringLiteral("Director,")};
    for (const DocumentType kind : {DocumentType::Contract, DocumentType::ProcesVerbal, DocumentType::Adresa}) {
        const DocumentContent content = DocumentContent::fromSaved(saved, kind, initial);
        const DocumentContent again = DocumentContent::fromSaved(content.toJson(kind), kind, initial);
        FUZZ_CHECK(again.semnatari == content.semnatari);
        FUZZ_CHECK(again.sections.size() == content.sections.size());
        FUZZ_CHECK(again.toJson(kind) == content.toJson(kind));
    }
    const ContentSections assembled = DocumentContent::assemble(saved, [](const QString &text) { return text; });
    FUZZ_CHECK(assembled.size() <= saved.size());
    return 0;
}
