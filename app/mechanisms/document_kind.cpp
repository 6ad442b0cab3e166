/*
 * Keeps a handed record both as the JSON it arrived as and as its typed form, holding on to the
 * reader's error so that `typed()` can rethrow it when it is asked for.
 */
#include "mechanisms/document_kind.h"

#include "models/app_error.h"
#include "models/json_fields.h"

HandedRecord::HandedRecord(const DocumentKind &kind) : m_kind(kind)
{
    set({});
}

void HandedRecord::set(const QVariantMap &record)
{
    // The JSON is kept even when reading fails, so the record can still be passed on unchanged.
    m_json = QJsonObject::fromVariantMap(record);
    try {
        m_typed = m_kind.read(m_json);
        m_error.clear();
    } catch (const AppError &error) {
        m_typed.reset();
        m_error = error.text();
    }
}

const DocumentRecord &HandedRecord::typed() const
{
    // Throws the saved error text each time it is called, not only the first time.
    if (!m_typed)
        throw AppError(m_error);
    return *m_typed;
}

std::optional<int> HandedRecord::id() const
{
    return JsonFields::lenientInt(m_json, QStringLiteral("id"));
}
