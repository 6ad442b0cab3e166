/*
 * Converts a document's content between its in-memory form and the JSON array the backend stores,
 * and builds fresh sections from module entries. toJson writes the sections, then one entry marked
 * `_semnatari`; fromSaved takes the first marked object back as the signature block. A section
 * that itself carries the mark is therefore written without it, so it stays a section on the next
 * read. signatureTexts picks, per kind, which block fields travel and under which keys, and both
 * directions share it.
 */
#include "document/document_content.h"

namespace {

const QString kTitlu = QStringLiteral("titlu");
const QString kContinut = QStringLiteral("continut");
const QString kModulId = QStringLiteral("modul_id");
const QString kSemnatari = QStringLiteral("_semnatari");
const QString kAplicaSemnatura = QStringLiteral("aplica_semnatura");
const QString kAplicaStampila = QStringLiteral("aplica_stampila");

// A missing key reads as undefined, so both a missing and a null value count as absent.
bool isPresent(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

// The signature texts a kind keeps, with their JSON keys.
QList<std::pair<QString, QString SignatureBlock::*>> signatureTexts(DocumentType kind)
{
    if (kind == DocumentType::Adresa)
        return {{QStringLiteral("semnatar"), &SignatureBlock::semnatar},
                {QStringLiteral("functie"), &SignatureBlock::functie}};
    return {{QStringLiteral("prestator"), &SignatureBlock::prestator},
            {QStringLiteral("beneficiar"), &SignatureBlock::beneficiar},
            {QStringLiteral("beneficiar_functie"), &SignatureBlock::beneficiarFunctie}};
}

// Only a boolean true marks the entry: 1, "true" or a non-object element do not.
bool isSignatoriesEntry(const QJsonValue &element)
{
    const QJsonValue mark = element.toObject().value(kSemnatari);
    return mark.isBool() && mark.toBool();
}

} // namespace

namespace ContentSectionText {

QString title(const ContentSection &section)
{
    return section.value(kTitlu).toString();
}

QString body(const ContentSection &section)
{
    return section.value(kContinut).toString();
}

} // namespace ContentSectionText

QJsonArray DocumentContent::toJson(DocumentType kind) const
{
    QJsonArray result;
    for (const ContentSection &section : sections) {
        // A section may carry the mark itself (a second signatories entry is read as a
        // section); written with it, it would be read back as the signature block.
        if (isSignatoriesEntry(section)) {
            ContentSection unmarked = section;
            unmarked.remove(kSemnatari);
            result.append(unmarked);
        } else {
            result.append(section);
        }
    }

    // Always appended last, even when every text is empty; both apply flags are written for every
    // kind.
    QJsonObject entry{{kSemnatari, true}};
    for (const auto &[key, field] : signatureTexts(kind))
        entry.insert(key, semnatari.*field);
    entry.insert(kAplicaSemnatura, semnatari.aplicaSemnatura);
    entry.insert(kAplicaStampila, semnatari.aplicaStampila);
    result.append(entry);
    return result;
}

// Example: saved [A, M1, M2] with both M marked gives sections [A, M2] and the block from M1.
// toJson then writes A, M2 without its mark, and a new marked entry.
DocumentContent DocumentContent::fromSaved(const QJsonArray &saved, DocumentType kind, const SignatureBlock &initial)
{
    DocumentContent content{{}, initial};
    bool signatoriesTaken = false;
    for (const QJsonValue element : saved) {
        // Only objects can be shown and edited as sections.
        if (!element.isObject())
            continue;
        if (signatoriesTaken || !isSignatoriesEntry(element)) {
            content.sections.append(element.toObject());
            continue;
        }
        signatoriesTaken = true;
        const QJsonObject entry = element.toObject();
        for (const auto &[key, field] : signatureTexts(kind)) {
            const QJsonValue value = entry.value(key);
            if (value.isString())
                content.semnatari.*field = value.toString();
        }
        // A missing or non-boolean flag gives false here rather than the initial block's value.
        content.semnatari.aplicaSemnatura = entry.value(kAplicaSemnatura) == QJsonValue(true);
        content.semnatari.aplicaStampila = entry.value(kAplicaStampila) == QJsonValue(true);
    }
    return content;
}

ContentSections DocumentContent::assemble(const QJsonArray &moduleEntries,
                                          const std::function<QString(const QString &)> &fill)
{
    ContentSections sections;
    for (const QJsonValue element : moduleEntries) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        // Falls back to `id` when `modul_id` is missing or null; with neither, the section's
        // `modul_id` is null. Every other key of the entry is dropped.
        QJsonValue modulId = entry.value(kModulId);
        if (!isPresent(modulId))
            modulId = entry.value(QStringLiteral("id"));
        sections.append(QJsonObject{
            {kTitlu, entry.value(kTitlu).toString()},
            {kContinut, fill(entry.value(kContinut).toString())},
            {kModulId, isPresent(modulId) ? modulId : QJsonValue(QJsonValue::Null)},
        });
    }
    return sections;
}
