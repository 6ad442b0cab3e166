#pragma once

#include "document/document_type.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// One section of a document: `titlu`, `continut`, `modul_id`, plus any key the backend keeps
// with it, which travels back unchanged.
using ContentSection = QJsonObject;
using ContentSections = QList<ContentSection>;

namespace ContentSectionText {
// The section's heading, "" when it has none.
[[nodiscard]] QString title(const ContentSection &section);
// The section's text, "" when it has none.
[[nodiscard]] QString body(const ContentSection &section);
} // namespace ContentSectionText

// The signature block under a document. Contracts and PVs use the supplier and beneficiary
// texts, letters the signatory and function.
struct SignatureBlock {
    QString prestator{};
    QString beneficiar{};
    QString beneficiarFunctie{};
    QString semnatar{};
    QString functie{};
    bool aplicaSemnatura = false;
    bool aplicaStampila = false;

    friend bool operator==(const SignatureBlock &, const SignatureBlock &) = default;
};

// A document's text: its sections in display order and its signature block.
struct DocumentContent {
    ContentSections sections;
    SignatureBlock semnatari;

    // The form `save_content` stores: the sections, then the signatories entry marked
    // `_semnatari`, holding the keys of the document's kind.
    [[nodiscard]] QJsonArray toJson(DocumentType kind) const;

    // Reads content as `get_content` returns it over the initial signature block: the first
    // element whose `_semnatari` is true gives the block (a missing or non-text key keeps the
    // initial text; only boolean true sets an apply flag), the other objects are the sections.
    [[nodiscard]] static DocumentContent fromSaved(const QJsonArray &saved, DocumentType kind,
                                                   const SignatureBlock &initial);

    // One section per attached module entry, in order, its text passed through `fill`.
    [[nodiscard]] static ContentSections assemble(const QJsonArray &moduleEntries,
                                                  const std::function<QString(const QString &)> &fill);
};
