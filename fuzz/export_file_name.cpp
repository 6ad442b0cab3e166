// The export file name on any document number: whatever the number holds, the name stays one
// plain file name in the folder it is written to.
#include "fuzz_check.h"

#include "document/export_file_name.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString number = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const DocumentType kind : {DocumentType::Contract, DocumentType::ProcesVerbal, DocumentType::Adresa}) {
        const QString name = ExportFileName::forDocument(kind, number, QStringLiteral("pdf"));
        FUZZ_CHECK(name.startsWith(ExportFileName::prefix(kind)) && name.endsWith(QStringLiteral(".pdf")));
        for (const char32_t c : name.toUcs4()) {
            FUZZ_CHECK(c != U'/' && c != U'\\' && c != U':' && c != U'\0');
            FUZZ_CHECK(QChar::category(c) != QChar::Other_Control);
        }
        FUZZ_CHECK(name.toUcs4().size() <= ExportFileName::prefix(kind).size() + 100 + 4);
    }
    return 0;
}
