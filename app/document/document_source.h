#pragma once

#include "document/document_content.h"
#include "document/document_type.h"
#include "document/placeholders.h"
#include "models/adresa.h"
#include "models/client.h"
#include "models/contract.h"
#include "models/proces_verbal.h"

#include <QJsonArray>
#include <QString>
#include <optional>
#include <variant>

// What a document's content came from when it was loaded.
struct ContentLoad {
    DocumentContent content;
    // True when the backend had saved content; false when it was assembled from the modules.
    bool fromSaved = false;
};

// A document to compose and print: its record (contract, PV or letter) and its client. It
// answers every value the content, the PDF and the Word file take from the record.
class DocumentSource {
public:
    DocumentSource(Contract contract, std::optional<Client> client);
    DocumentSource(ProcesVerbal pv, std::optional<Client> client);
    DocumentSource(Adresa adresa, std::optional<Client> client);

    [[nodiscard]] DocumentType kind() const;
    [[nodiscard]] const std::optional<Client> &client() const { return m_client; }

    // `numar_contract`, `numar_pv` or `numar_adresa`, as the user typed it.
    [[nodiscard]] QString number() const;
    // The contract's fixed title, the PV's `titlu` or the letter's `subiect`.
    [[nodiscard]] QString heading() const;
    // The date of the page heading and the Word file: "dd-MM-yyyy" for contracts (the
    // registration date, else the start date) and PVs, "dd.MM.yyyy" for letters.
    [[nodiscard]] QString headingDate() const;
    // The same date as the PDF writes it, "dd.MM.yyyy" for every kind.
    [[nodiscard]] QString pdfDate() const;
    // Letters: `destinatar`, else the client's name, else "".
    [[nodiscard]] QString recipient() const;
    // The client name of the Word file's signature table; for a letter without a client, its
    // `destinatar`.
    [[nodiscard]] std::optional<QString> wordClientName() const;
    // The record's own apply-signature flag.
    [[nodiscard]] bool aplicaSemnatura() const;

    [[nodiscard]] PlaceholderTable placeholders() const;
    [[nodiscard]] QString fillPlaceholders(const QString &text) const;
    // The signature block before any saved content is read.
    [[nodiscard]] SignatureBlock initialSignatures() const;

    // The saved content when the backend has any (a list with at least one element);
    // otherwise the sections assembled from the attached module entries with their
    // placeholders filled, under the initial signature block.
    [[nodiscard]] ContentLoad loadContent(const std::optional<QJsonArray> &saved,
                                          const QJsonArray &moduleEntries) const;

    // "Contract_12_2025.pdf" and the like.
    [[nodiscard]] QString exportFileName(const QString &extension) const;

private:
    std::variant<Contract, ProcesVerbal, Adresa> m_record;
    std::optional<Client> m_client;
};
