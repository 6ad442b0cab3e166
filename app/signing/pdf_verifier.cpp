#include "signing/pdf_verifier.h"

#include "models/app_error.h"
#include "signing/cms_signature.h"
#include "signing/pdf_file.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

namespace {

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The two kinds of detached CMS signature a PDF names; both sign the /ByteRange's bytes.
const QStringList kDetachedKinds{QStringLiteral("ETSI.CAdES.detached"), QStringLiteral("adbe.pkcs7.detached")};
const QString kNoCertificate = QStringLiteral("certificatul semnatarului nu poate fi citit");

// The time a PDF date string gives ("D:YYYYMMDDHHmmSS+HH'mm'"); the zone is UTC when it is not
// said.
std::optional<QDateTime> declaredTime(const QByteArray &dictionary)
{
    static const QRegularExpression date(
        QStringLiteral(R"(/M\s*\(D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})?(?:([+-])(\d{2})'?(\d{2})?'?)?)"));
    const QRegularExpressionMatch match = date.match(latin1(dictionary));
    if (!match.hasMatch())
        return std::nullopt;
    const auto part = [&match](int index) { return match.captured(index).toInt(); };
    const int sign = match.captured(7) == u"-" ? -1 : 1;
    const QDateTime when(QDate(part(1), part(2), part(3)), QTime(part(4), part(5), part(6)),
                         QTimeZone(sign * (part(8) * 3600 + part(9) * 60)));
    return when.isValid() ? std::optional<QDateTime>(when) : std::nullopt;
}

// The /ByteRange [0 holeStart holeEnd tail]: the file's bytes before the hole and `tail` bytes
// after it are signed.
struct SignedRange {
    qsizetype holeStart = 0;
    qsizetype holeEnd = 0;
    qsizetype end = 0;
};

std::optional<SignedRange> signedRange(const QByteArray &dictionary)
{
    static const QRegularExpression byteRange(
        QStringLiteral(R"(/ByteRange\s*\[\s*0+\s+(\d{1,15})\s+(\d{1,15})\s+(\d{1,15})\s*\])"));
    const QRegularExpressionMatch match = byteRange.match(latin1(dictionary));
    if (!match.hasMatch())
        return std::nullopt;
    const SignedRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                            match.captured(2).toLongLong() + match.captured(3).toLongLong()};
    return range.holeStart < range.holeEnd ? std::optional<SignedRange>(range) : std::nullopt;
}

// The signature's /Contents: where its hex string lies in the file, delimiters included, and
// the bytes it holds.
struct Contents {
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray bytes;
};

// One signature dictionary of the file, and what it says it signs.
class SignatureDictionary {
public:
    SignatureDictionary(const PdfFile &file, int object) : m_file(&file), m_dictionary(file.object(object))
    {
        m_range = signedRange(m_dictionary);
        static const QRegularExpression hex(QStringLiteral(R"(/Contents\s*(<([0-9A-Fa-f\s]*)>))"));
        if (const QRegularExpressionMatch match = hex.match(latin1(m_dictionary)); match.hasMatch()) {
            const qsizetype start = file.objectOffset(object) + match.capturedStart(1);
            m_contents =
                Contents{start, start + match.capturedLength(1), QByteArray::fromHex(match.captured(2).toLatin1())};
        }
    }

    // Where the signed bytes end; 0 when the dictionary does not say.
    [[nodiscard]] qsizetype signedEnd() const { return m_range ? m_range->end : 0; }

    [[nodiscard]] SignatureCheck check(qsizetype newestEnd, const TrustedRoots &roots) const
    {
        SignatureCheck result{.signedAt = declaredTime(m_dictionary),
                              .alteredBecause = rangeFault(newestEnd),
                              .coveredBytes = signedEnd(),
                              .coversWholeFile = signedEnd() == m_file->bytes().size()};
        if (!m_contents) {
            result.untrustedBecause = kNoCertificate;
            return result;
        }
        try {
            const CmsSignature signature = CmsSignature::fromDer(m_contents->bytes);
            result.signer = signature.signerName();
            result.timeStamped = signature.timeStamped();
            result.untrustedBecause = signature.untrustedBecause(roots);
            if (result.alteredBecause.isEmpty() && !signature.signs(signedBytes()))
                result.alteredBecause = QStringLiteral("octeții semnați au fost modificați după semnare");
        } catch (const AppError &error) {
            if (result.alteredBecause.isEmpty())
                result.alteredBecause = error.text();
            result.untrustedBecause = kNoCertificate;
        }
        return result;
    }

private:
    // Why the range does not name the file but this signature's own hole; empty when it does.
    [[nodiscard]] QString rangeFault(qsizetype newestEnd) const
    {
        static const QRegularExpression subFilter(QStringLiteral(R"(/SubFilter\s*/([^\s/<>\[\]()]+))"));
        const QString kind = subFilter.match(latin1(m_dictionary)).captured(1);
        if (!kDetachedKinds.contains(kind))
            return QStringLiteral("tipul de semnătură „%1” nu poate fi verificat").arg(kind);
        if (!m_range)
            return QStringLiteral("semnătura nu spune ce octeți semnează (/ByteRange)");
        if (!m_contents)
            return QStringLiteral("semnătura lipsește din dicționarul ei (/Contents)");
        // Anything else left out of the signed bytes could be changed without breaking it.
        if (m_range->holeStart != m_contents->start || m_range->holeEnd != m_contents->end)
            return QStringLiteral("octeții lăsați nesemnați nu sunt doar semnătura însăși");
        const qsizetype size = m_file->bytes().size();
        if (m_range->end > size)
            return QStringLiteral("semnătura numește octeți dincolo de sfârșitul fișierului");
        if (m_range->end < size && m_range->end == newestEnd)
            return QStringLiteral("după ultima semnătură au fost adăugați %1 octeți nesemnați")
                .arg(size - m_range->end);
        // An earlier signature covers the file as it was when signed, which ends with its mark.
        if (m_range->end < size && !QByteArrayView(m_file->bytes()).first(m_range->end).trimmed().endsWith("%%EOF"))
            return QStringLiteral("octeții semnați nu sunt o versiune întreagă a fișierului");
        return {};
    }

    [[nodiscard]] QByteArray signedBytes() const
    {
        return m_file->bytes().left(m_range->holeStart) +
               m_file->bytes().mid(m_range->holeEnd, m_range->end - m_range->holeEnd);
    }

    const PdfFile *m_file;
    QByteArray m_dictionary;
    std::optional<SignedRange> m_range;
    std::optional<Contents> m_contents;
};

} // namespace

namespace PdfVerifier {

QList<SignatureCheck> verify(const QByteArray &pdf, const TrustedRoots &roots)
{
    const PdfFile file(pdf);
    QList<SignatureDictionary> signatures;
    for (const int object : file.signatures())
        signatures.append(SignatureDictionary(file, object));
    // Each signature covers the file as it was when it was made: the shorter, the older.
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const auto &a, const auto &b) { return a.signedEnd() < b.signedEnd(); });
    const qsizetype newestEnd = signatures.isEmpty() ? 0 : signatures.constLast().signedEnd();
    QList<SignatureCheck> checks;
    for (const SignatureDictionary &signature : signatures)
        checks << signature.check(newestEnd, roots);
    return checks;
}

} // namespace PdfVerifier
