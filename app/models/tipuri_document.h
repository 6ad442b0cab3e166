#pragma once

#include <QList>
#include <QString>

// The document types of templates and personal documents, in the order in which filter
// chips and drop-downs list them.
namespace TipuriDocument {

struct Tip {
    QString key;
    QString label;
};

// Every type, ending with "alt_document".
[[nodiscard]] const QList<Tip> &toate();
// The types of the personal library: every type but "alt_document", in their own order.
[[nodiscard]] const QList<Tip> &personale();
// The label of a key; a key outside the vocabulary is shown as it is.
[[nodiscard]] QString label(const QString &key);

} // namespace TipuriDocument

// Helpers shared by the three file records.
namespace FisierText {
// The text after the last "." of a file name, lower-cased; "" without a ".".
[[nodiscard]] QString extensie(const QString &fisierNume);
// "1023 B", "1.5 KB", "1.0 MB": one decimal, rounded to nearest, with a point.
[[nodiscard]] QString dimensiuneFormatata(qint64 bytes);
} // namespace FisierText
