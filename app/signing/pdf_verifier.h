#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TrustedRoots;

// What checking one of a PDF's signatures found.
struct SignatureCheck {
    // The signer as the certificate names it; empty when the signature cannot be read.
    QString signer;
    // The time the signature dictionary declares (the signer's claim, not a time-stamp).
    std::optional<QDateTime> signedAt;
    // The time its RFC 3161 time-stamp token states (PAdES B-T); nothing without one (B-B).
    std::optional<QDateTime> timeStamped;
    // Why the signed bytes are not what was signed, in words for the user; empty when they are.
    QString alteredBecause;
    // How many bytes from the file's start the signature covers, its own hole aside; the whole
    // file for the newest signature, the file as it was then for an earlier one.
    qsizetype coveredBytes = 0;
    bool coversWholeFile = false;
    // Why the signer's certificate is not trusted, in words for the user; empty when it is.
    QString untrustedBecause;

    [[nodiscard]] bool valid() const { return alteredBecause.isEmpty() && untrustedBecause.isEmpty(); }
};

// Checks the signatures of a PDF: that each detached CMS signature verifies over exactly the
// bytes its /ByteRange names, that those bytes are the file but the signature's own /Contents
// (all of it for the newest signature, a complete earlier version of it for the others), and
// that the signer's certificate chains to one of the trusted roots.
namespace PdfVerifier {

// The file's signatures in the order they were made; an AppError when the file cannot be read.
[[nodiscard]] QList<SignatureCheck> verify(const QByteArray &pdf, const TrustedRoots &roots);

} // namespace PdfVerifier
