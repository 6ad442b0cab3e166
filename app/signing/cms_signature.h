#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// The certificates a signer's chain must reach for the signature to be trusted: the system's
// store or the ones a file names.
class TrustedRoots {
public:
    // An AppError when the file cannot be read or holds no certificate.
    [[nodiscard]] static TrustedRoots system();
    [[nodiscard]] static TrustedRoots fromFile(const QString &path);

    TrustedRoots(TrustedRoots &&) noexcept;
    TrustedRoots &operator=(TrustedRoots &&) noexcept;
    ~TrustedRoots();

private:
    friend class CmsSignature;
    struct Parts;
    explicit TrustedRoots(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

// A detached CMS signature as a PDF carries it, checked with OpenSSL: whether it was made over
// given bytes, and whether its signer's certificate chains to a trusted root.
class CmsSignature {
public:
    // An AppError when the bytes are not a CMS signature of one signer whose certificate it holds.
    // Bytes after the DER structure (the padding of the PDF's hole) are ignored.
    [[nodiscard]] static CmsSignature fromDer(const QByteArray &der);

    CmsSignature(CmsSignature &&) noexcept;
    CmsSignature &operator=(CmsSignature &&) noexcept;
    ~CmsSignature();

    // The signer as the certificate names it (its common name).
    [[nodiscard]] QString signerName() const;
    // The time an RFC 3161 time-stamp token in the signer's unsigned attributes states; nothing
    // when there is none (PAdES B-B).
    [[nodiscard]] std::optional<QDateTime> timeStamped() const;
    // Whether the signature, its signed attributes and the digest they hold match `data`.
    [[nodiscard]] bool signs(const QByteArray &data) const;
    // Why the signer's certificate does not chain, valid today, to one of `roots`, in words for
    // the user; empty when it does.
    [[nodiscard]] QString untrustedBecause(const TrustedRoots &roots) const;

private:
    struct Parts;
    explicit CmsSignature(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};
