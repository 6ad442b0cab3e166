#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

// A private key with its certificate and chain, read from a PKCS#12 file or kept on a PKCS#11
// token, that makes the detached CMS signatures a PDF carries (CAdES: SHA-256 with the
// signing-certificate-v2 attribute, the chain included). The password or PIN is used once, to
// open the file or log in, and not kept; a token's key never leaves the token, which signs.
class SigningKey {
public:
    // An AppError with the reason, in words for the user, when the file cannot be opened with
    // the password, holds no key and certificate, or its certificate is not valid at `now`.
    [[nodiscard]] static SigningKey fromPkcs12(const QByteArray &file, const QByteArray &password,
                                               const QDateTime &now = QDateTime::currentDateTimeUtc());
    // The first key on the token in the module's first slot that has one, with its certificate;
    // the other certificates on the token go with it as its chain. An AppError, in words for the
    // user, when the module cannot be loaded, no token is there, the PIN is refused, the token
    // holds no key with its certificate, or the certificate is not valid at `now`.
    [[nodiscard]] static SigningKey fromToken(const QString &modulePath, const QByteArray &pin,
                                              const QDateTime &now = QDateTime::currentDateTimeUtc());

    SigningKey(SigningKey &&) noexcept;
    SigningKey &operator=(SigningKey &&) noexcept;
    ~SigningKey();

    // The signer as the certificate names it (its common name).
    [[nodiscard]] QString signerName() const;
    // The DER-encoded CMS SignedData over `data`, which it does not contain; with a time-stamp
    // authority's URL, its token over the signature rides in the signer's unsigned attributes.
    [[nodiscard]] QByteArray signDetached(const QByteArray &data, const QString &timeStampUrl = {}) const;

private:
    struct Parts;
    explicit SigningKey(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};
