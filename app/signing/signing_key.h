#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

// A private key with its certificate and chain, read from a PKCS#12 file, that makes the
// detached CMS signatures a PDF carries (CAdES: SHA-256 with the signing-certificate-v2
// attribute, the chain included). The password is used once, to open the file, and not kept.
class SigningKey {
public:
    // An AppError with the reason, in words for the user, when the file cannot be opened with
    // the password, holds no key and certificate, or its certificate is not valid at `now`.
    [[nodiscard]] static SigningKey fromPkcs12(const QByteArray &file, const QByteArray &password,
                                               const QDateTime &now = QDateTime::currentDateTimeUtc());

    SigningKey(SigningKey &&) noexcept;
    SigningKey &operator=(SigningKey &&) noexcept;
    ~SigningKey();

    // The signer as the certificate names it (its common name).
    [[nodiscard]] QString signerName() const;
    // The DER-encoded CMS SignedData over `data`, which it does not contain.
    [[nodiscard]] QByteArray signDetached(const QByteArray &data) const;

private:
    struct Parts;
    explicit SigningKey(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};
