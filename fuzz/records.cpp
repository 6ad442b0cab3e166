// Every record reader on the rows of a backend answer: the body is read as the envelope, and
// each object of `data` (a list of rows, or one object) goes through every record's fromJson.
// A record that was read and written must read back to the same record.
#include "fuzz_check.h"

#include "models/abonat.h"
#include "models/adresa.h"
#include "models/categorie_contract.h"
#include "models/client.h"
#include "models/contract.h"
#include "models/document_conex.h"
#include "models/document_meu.h"
#include "models/json_fields.h"
#include "models/modul_contract.h"
#include "models/proces_verbal.h"
#include "models/serviciu.h"
#include "models/template_global.h"
#include "models/template_personal.h"
#include "models/tipuri_document.h"
#include "services/envelope.h"

#include <QJsonArray>
#include <cstddef>
#include <cstdint>

namespace {

// Reads the row; a refusal (RecordError) is a proper answer to a bad row.
template<typename Record, typename Use>
void read(const QJsonObject &row, Use use)
{
    try {
        use(Record::fromJson(row));
    } catch (const RecordError &error) {
        FUZZ_CHECK(!error.text().isEmpty());
    }
}

template<typename Record>
void readAndWriteBack(const QJsonObject &row)
{
    read<Record>(row, [](const Record &record) {
        const QByteArray written = record.toJson().toJsonText();
        FUZZ_CHECK(Record::fromJson(record.toJson().toObject()).toJson().toJsonText() == written);
    });
}

template<typename Record>
void readFileRecord(const QJsonObject &row)
{
    read<Record>(row, [](const Record &record) {
        (void)record.extensie();
        (void)record.dimensiuneFormatata();
    });
}

void readRow(const QJsonObject &row)
{
    readAndWriteBack<Abonat>(row);
    readAndWriteBack<Client>(row);
    readAndWriteBack<CategorieContract>(row);
    readAndWriteBack<Serviciu>(row);
    readAndWriteBack<ModulContract>(row);
    readAndWriteBack<DocumentConex>(row);
    readAndWriteBack<Contract>(row);
    readAndWriteBack<ProcesVerbal>(row);
    readAndWriteBack<Adresa>(row);
    read<Contract>(row, [](const Contract &c) { (void)c.statusLabel(); });
    read<ProcesVerbal>(row, [](const ProcesVerbal &pv) { (void)pv.statusLabel(); });
    read<Adresa>(row, [](const Adresa &a) { (void)a.statusLabel(); });
    read<CategorieContract>(row, [](const CategorieContract &c) { (void)c.toString(); });
    read<DocumentConex>(row, [](const DocumentConex &d) {
        (void)d.tipLabel();
        (void)d.statusLabel();
    });
    readFileRecord<TemplatePersonal>(row);
    readFileRecord<TemplateGlobal>(row);
    read<TemplateGlobal>(row, [](const TemplateGlobal &t) { (void)t.categorieLabel(); });
    readFileRecord<DocumentMeu>(row);
    read<DocumentMeu>(row, [](const DocumentMeu &d) {
        (void)d.tipLabel();
        (void)d.statusLabel();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonValue rows = Envelope::fromResponse(200, "application/json", body).data();
    if (rows.isObject())
        readRow(rows.toObject());
    for (const QJsonValue &row : rows.toArray()) {
        if (row.isObject())
            readRow(row.toObject());
    }
    return 0;
}
