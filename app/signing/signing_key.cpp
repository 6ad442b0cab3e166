/*
 * Reads a signing key either from a PKCS#12 file or, through libp11, from a PKCS#11 token, checks
 * its certificate against the given time, and makes DER-encoded detached CMS signatures with
 * OpenSSL. Both factories fill a Parts with the key, the certificate and the chain; a token's
 * Parts also shares the TokenSession, so the module stays loaded while its key signs. signDetached
 * builds the SignedData in partial mode, adds the signing-certificate-v2 attribute and the chain,
 * signs the data, then may add a time-stamp token over the signature before encoding. Failures
 * become an AppError worded for the user.
 */
#include "signing/signing_key.h"

#include "models/app_error.h"
#include "signing/openssl_support.h"
#include "signing/time_stamp.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <libp11.h>

namespace {

// Frees the stack and every certificate on it; this is the chain's deleter in Parts.
void freeCertificates(STACK_OF(X509) * certificates)
{
    sk_X509_pop_free(certificates, X509_free);
}

using Pkcs12Ptr = Owned<PKCS12, PKCS12_free>;
using BioPtr = Owned<BIO, BIO_free_all>;
using CmsPtr = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using EssPtr = Owned<ESS_SIGNING_CERT_V2, ESS_SIGNING_CERT_V2_free>;

// OpenSSL's last reason, for a failure that is ours to report rather than the user's.
QString opensslReason()
{
    // ERR_get_error removes the oldest queued error; clearing the rest keeps a stale reason from
    // showing in a later report. ERR_error_string_n truncates to the 256-byte buffer.
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    ERR_clear_error();
    return QString::fromUtf8(text);
}

QString dateText(const ASN1_TIME *time)
{
    // struct tm counts years from 1900 and months from 0, hence the offsets; an empty text when
    // the time cannot be converted.
    struct tm parts = {};
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday).toString(QStringLiteral("dd.MM.yyyy"));
}

void checkValidity(const X509 *certificate, const QDateTime &now)
{
    // Compares against `now` rather than the system clock, so callers choose the moment the
    // certificate must be valid at.
    time_t moment = now.toSecsSinceEpoch();
    if (X509_cmp_time(X509_get0_notAfter(certificate), &moment) < 0)
        throw AppError(QStringLiteral("certificatul a expirat la %1").arg(dateText(X509_get0_notAfter(certificate))));
    if (X509_cmp_time(X509_get0_notBefore(certificate), &moment) > 0)
        throw AppError(
            QStringLiteral("certificatul este valabil abia de la %1").arg(dateText(X509_get0_notBefore(certificate))));
}

// The PKCS#11 module loaded and its slots, for as long as a key on its token signs.
class TokenSession {
public:
    TokenSession() : m_context(PKCS11_CTX_new()) {}
    TokenSession(const TokenSession &) = delete;
    TokenSession &operator=(const TokenSession &) = delete;
    // Releases in reverse order of acquisition, and each step only if it was reached, because
    // logIn can throw after loading but before finding slots.
    ~TokenSession()
    {
        if (m_slots)
            PKCS11_release_all_slots(m_context, m_slots, m_slotCount);
        if (m_loaded)
            PKCS11_CTX_unload(m_context);
        PKCS11_CTX_free(m_context);
    }

    // The slot of the first token present, logged in with the PIN.
    PKCS11_SLOT *logIn(const QString &modulePath, const QByteArray &pin)
    {
        // PKCS11_CTX_load returns 0 on success.
        m_loaded = PKCS11_CTX_load(m_context, modulePath.toLocal8Bit().constData()) == 0;
        if (!m_loaded) {
            ERR_clear_error();
            throw AppError(QStringLiteral("modulul PKCS#11 %1 nu poate fi încărcat").arg(modulePath));
        }
        PKCS11_SLOT *slot = nullptr;
        // The slots are kept in members even when no token is found, so the destructor releases
        // them after the throw below.
        if (PKCS11_enumerate_slots(m_context, &m_slots, &m_slotCount) == 0)
            slot = PKCS11_find_token(m_context, m_slots, m_slotCount);
        if (!slot || !slot->token) {
            ERR_clear_error();
            throw AppError(
                QStringLiteral("tokenul nu este conectat (modulul %1 nu găsește niciun token)").arg(modulePath));
        }
        // Slot type 0 logs in as the normal user.
        if (PKCS11_login(slot, 0, pin.constData()) != 0) {
            // libp11 reports the token's own answer as the reason.
            constexpr unsigned long pinLocked = 0xA4;
            // ERR_peek_last_error reads the newest entry without removing it; the queue is then
            // cleared so nothing leaks into a later opensslReason.
            const bool locked = ERR_GET_REASON(ERR_peek_last_error()) == int(pinLocked);
            ERR_clear_error();
            throw AppError(locked ? QStringLiteral("PIN-ul tokenului este blocat")
                                  : QStringLiteral("PIN-ul tokenului este greșit"));
        }
        return slot;
    }

private:
    PKCS11_CTX *m_context;
    PKCS11_SLOT *m_slots = nullptr;
    unsigned int m_slotCount = 0;
    bool m_loaded = false;
};

} // namespace

struct SigningKey::Parts {
    // Declared first, so that it ends after the key that signs through it.
    std::shared_ptr<TokenSession> token;
    Owned<EVP_PKEY, EVP_PKEY_free> key;
    Owned<X509, X509_free> certificate;
    Owned<STACK_OF(X509), freeCertificates> chain;
};

// The move operations and destructor are defaulted here, where Parts is complete.
SigningKey::SigningKey(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
SigningKey::SigningKey(SigningKey &&) noexcept = default;
SigningKey &SigningKey::operator=(SigningKey &&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::fromPkcs12(const QByteArray &file, const QByteArray &password, const QDateTime &now)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(file.constData());
    // d2i_PKCS12 returns null for bytes that are not a DER PKCS#12 structure.
    const Pkcs12Ptr pkcs12(d2i_PKCS12(nullptr, &bytes, long(file.size())));
    if (!pkcs12) {
        ERR_clear_error();
        throw AppError(QStringLiteral("fișierul ales nu este un certificat PKCS#12 (.p12 sau .pfx)"));
    }
    // The file's integrity code is keyed by the password: the plain sign of a wrong one.
    if (PKCS12_mac_present(pkcs12.get()) &&
        PKCS12_verify_mac(pkcs12.get(), password.constData(), int(password.size())) != 1) {
        ERR_clear_error();
        throw AppError(QStringLiteral("parola certificatului este greșită"));
    }
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    STACK_OF(X509) *chain = nullptr;
    // Key, certificate and chain come back as raw pointers; wrapping them into Parts right after
    // means any throw below frees whatever was returned.
    if (PKCS12_parse(pkcs12.get(), password.constData(), &key, &certificate, &chain) != 1)
        throw AppError(QStringLiteral("certificatul nu poate fi deschis: %1").arg(opensslReason()));
    auto parts =
        std::make_unique<Parts>(Parts{nullptr, Owned<EVP_PKEY, EVP_PKEY_free>(key), Owned<X509, X509_free>(certificate),
                                      Owned<STACK_OF(X509), freeCertificates>(chain)});
    // A file may hold only certificates or only a key, leaving one of these null.
    if (!key || !certificate)
        throw AppError(QStringLiteral("fișierul PKCS#12 nu conține o cheie privată cu certificatul ei"));
    if (X509_check_private_key(certificate, key) != 1) {
        ERR_clear_error();
        throw AppError(QStringLiteral("cheia privată din fișier nu se potrivește cu certificatul"));
    }
    checkValidity(certificate, now);
    return SigningKey(std::move(parts));
}

SigningKey SigningKey::fromToken(const QString &modulePath, const QByteArray &pin, const QDateTime &now)
{
    // Shared, so that Parts keeps the session alive after this function returns.
    auto token = std::make_shared<TokenSession>();
    PKCS11_SLOT *slot = token->logIn(modulePath, pin);
    PKCS11_CERT *certificates = nullptr;
    unsigned int count = 0;
    // A failed enumeration is treated as no certificates.
    if (PKCS11_enumerate_certs(slot->token, &certificates, &count) != 0)
        count = 0;
    ERR_clear_error();
    PKCS11_CERT *signer = nullptr;
    // The signer is the first certificate, in the token's order, that has a matching private key.
    for (unsigned int i = 0; i < count && !signer; ++i) {
        if (PKCS11_find_key(&certificates[i]))
            signer = &certificates[i];
    }
    if (!signer)
        throw AppError(QStringLiteral("tokenul nu conține o cheie privată cu certificatul ei"));
    EVP_PKEY *key = PKCS11_get_private_key(PKCS11_find_key(signer));
    if (!key) {
        ERR_clear_error();
        throw AppError(QStringLiteral("cheia de pe token nu poate fi folosită pentru semnare"));
    }
    // Parts holds its own copies of the certificates rather than the token enumeration's.
    auto parts = std::make_unique<Parts>(Parts{token, Owned<EVP_PKEY, EVP_PKEY_free>(key),
                                               Owned<X509, X509_free>(X509_dup(signer->x509)),
                                               Owned<STACK_OF(X509), freeCertificates>(sk_X509_new_null())});
    // Every other certificate on the token, in enumeration order, becomes the chain.
    for (unsigned int i = 0; i < count; ++i) {
        if (&certificates[i] != signer)
            sk_X509_push(parts->chain.get(), X509_dup(certificates[i].x509));
    }
    checkValidity(parts->certificate.get(), now);
    return SigningKey(std::move(parts));
}

QString SigningKey::signerName() const
{
    return commonName(m_parts->certificate.get());
}

QByteArray SigningKey::signDetached(const QByteArray &data, const QString &timeStampUrl) const
{
    const auto fail = [] { throw AppError(QStringLiteral("semnătura nu poate fi creată: %1").arg(opensslReason())); };
    // CMS_DETACHED leaves the data out, CMS_BINARY hashes the bytes as they are without
    // line-ending conversion, CMS_PARTIAL defers signing so attributes can be added before
    // CMS_final, and CMS_NOSMIMECAP omits the S/MIME capabilities attribute.
    constexpr unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    const CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        fail();
    CMS_SignerInfo *signer =
        CMS_add1_signer(cms.get(), m_parts->certificate.get(), m_parts->key.get(), EVP_sha256(), flags);
    if (!signer)
        fail();
    // CAdES binds the signature to its certificate by the certificate's hash, so that another
    // certificate with the same key cannot be passed off as the signer's.
    const EssPtr signingCertificate(
        OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), m_parts->certificate.get(), nullptr, 1));
    unsigned char *der = nullptr;
    // With a null output pointer, i2d allocates the buffer itself, which is why it is released
    // with OPENSSL_free below.
    const int derLength = signingCertificate ? i2d_ESS_SIGNING_CERT_V2(signingCertificate.get(), &der) : -1;
    if (derLength <= 0)
        fail();
    // A signed attribute, so it must be added before CMS_final computes the signature over the
    // signed attributes.
    const int added =
        CMS_signed_add1_attr_by_NID(signer, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, der, derLength);
    OPENSSL_free(der);
    if (added != 1)
        fail();
    // The chain goes with the signature, so that a reader can link the signer to a root it trusts.
    for (int i = 0; i < sk_X509_num(m_parts->chain.get()); ++i) {
        if (CMS_add1_cert(cms.get(), sk_X509_value(m_parts->chain.get(), i)) != 1)
            fail();
    }
    const BioPtr content(BIO_new_mem_buf(data.constData(), int(data.size())));
    // CMS_final digests the data and produces the signature value that the time-stamp below is
    // taken over.
    if (!content || CMS_final(cms.get(), content.get(), nullptr, flags) != 1)
        fail();
    // The token stamps the signature value, not the data, and goes into the unsigned attributes,
    // so adding it after signing leaves the signature intact.
    if (!timeStampUrl.isEmpty()) {
        const ASN1_OCTET_STRING *value = CMS_SignerInfo_get0_signature(signer);
        const QByteArray token =
            TimeStamp::request(timeStampUrl, QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                                                        ASN1_STRING_length(value)));
        if (CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.constData(),
                                          int(token.size())) != 1)
            fail();
    }
    // Encodes in two passes: the first call with no output only measures the length, the second
    // writes and advances the cursor, and a different count is a failure.
    const int length = i2d_CMS_ContentInfo(cms.get(), nullptr);
    QByteArray out(length, Qt::Uninitialized);
    auto *cursor = reinterpret_cast<unsigned char *>(out.data());
    if (length <= 0 || i2d_CMS_ContentInfo(cms.get(), &cursor) != length)
        fail();
    return out;
}
