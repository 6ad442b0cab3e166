#pragma once

#include "document/document_type.h"

#include <QString>

// The names of the PDF and Word files a document is exported as: the kind's prefix, the
// document number in file-name form, the extension ("Contract_12_2025.pdf").
namespace ExportFileName {

// "Contract_", "PV_" or "Adresa_".
[[nodiscard]] QString prefix(DocumentType kind);

// The text with every character that separates folders or is invalid in a Windows or Linux
// file name replaced by "_": "/", "\", ":", "*", "?", the double quote, "<", ">", "|" and every
// control or invisible formatting character; and "&", "^", "%", "!", which the Windows command
// interpreter that opens the file would run as commands, escapes or variables.
[[nodiscard]] QString withSafeCharacters(const QString &text);

// The document number as it may stand inside a file name. The number is free text from the
// user and the backend, so it passes through withSafeCharacters: nothing of it can then lead
// out of the folder the file is written to. It is cut to 100 characters first, to stay far
// below the length limits of file names.
[[nodiscard]] QString safeNumber(const QString &number);

// prefix + safeNumber + "." + extension.
[[nodiscard]] QString forDocument(DocumentType kind, const QString &number, const QString &extension);

} // namespace ExportFileName
