/*
 * Reads a detached CMS signature with OpenSSL, checks it over given bytes, reads a time-stamp's
 * time and judges the signer's chain against a root store. Each public class keeps its OpenSSL
 * objects in a private Parts struct behind a unique_ptr. The `Owned` aliases free every object
 * with the library's own function. CmsSignature reaches TrustedRoots' store as a friend. OpenSSL's
 * error queue is cleared after each call that may fail, so a stale entry cannot surface in a later
 * check. Failures become an AppError with a Romanian message, or a false or non-empty return
 * value.
 */
#include "signing/cms_signature.h"

#include "models/app_error.h"
#include "signing/openssl_support.h"
#include "signing/time_stamp.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

namespace {

// Frees each certificate and then the stack, matching the stack returned by CMS_get1_certs, which
// holds a reference to each certificate.
void freeCertificates(STACK_OF(X509) * certificates)
{
    sk_X509_pop_free(certificates, X509_free);
}

using BioPtr = Owned<BIO, BIO_free_all>;
using CmsPtr = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using CertificatesPtr = Owned<STACK_OF(X509), freeCertificates>;
using StorePtr = Owned<X509_STORE, X509_STORE_free>;
using StoreContextPtr = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;

// The chain's faults a user can act on, in their words; the rest in OpenSSL's. An unknown
// authority is named, so that the user can tell whose it is.
QString chainFault(X509_STORE_CTX *context)
{
    // Read after X509_verify_cert has failed, so it holds the first fault the verification met.
    const int error = X509_STORE_CTX_get_error(context);
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    // The four issuer and self-signed faults share one message. It names the last certificate of
    // the chain built so far, where building stopped. With no chain at all, the shorter message is
    // used.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: {
        const STACK_OF(X509) *chain = X509_STORE_CTX_get0_chain(context);
        const int length = sk_X509_num(chain);
        return length > 0
                   ? QStringLiteral("certificatul nu duce la o autoritate de încredere (lanțul se oprește la „%1”)")
                         .arg(commonName(sk_X509_value(chain, length - 1)))
                   : QStringLiteral("certificatul nu duce la o autoritate de încredere");
    }
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("un certificat din lanțul semnatarului a expirat");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("un certificat din lanțul semnatarului nu este încă valabil");
    // Any other fault is described by OpenSSL's own text for the code.
    default:
        return QStringLiteral("lanțul certificatului nu este valid: %1")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(error)));
    }
}

} // namespace

struct TrustedRoots::Parts {
    StorePtr store;
};

TrustedRoots::TrustedRoots(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
// The move operations and destructor are defaulted here, where Parts is complete, because
// unique_ptr's deleter needs the full type.
TrustedRoots::TrustedRoots(TrustedRoots &&) noexcept = default;
TrustedRoots &TrustedRoots::operator=(TrustedRoots &&) noexcept = default;
TrustedRoots::~TrustedRoots() = default;

// Loads OpenSSL's default certificate locations into a new store. A failed allocation or load
// throws after clearing the error queue.
TrustedRoots TrustedRoots::system()
{
    auto parts = std::make_unique<Parts>(Parts{StorePtr(X509_STORE_new())});
    if (!parts->store || X509_STORE_set_default_paths(parts->store.get()) != 1) {
        ERR_clear_error();
        throw AppError(QStringLiteral("certificatele de încredere ale sistemului nu pot fi citite"));
    }
    return TrustedRoots(std::move(parts));
}

TrustedRoots TrustedRoots::fromFile(const QString &path)
{
    auto parts = std::make_unique<Parts>(Parts{StorePtr(X509_STORE_new())});
    // QFile::encodeName gives the path in the file system's encoding. The load reads the PEM
    // certificates the file holds.
    if (!parts->store || X509_STORE_load_file(parts->store.get(), QFile::encodeName(path).constData()) != 1) {
        ERR_clear_error();
        throw AppError(QStringLiteral("fișierul %1 nu poate fi citit ca certificate PEM de încredere").arg(path));
    }
    return TrustedRoots(std::move(parts));
}

struct CmsSignature::Parts {
    CmsPtr cms;
    // The certificates the signature carries: the signer's and the chain it was sent with.
    CertificatesPtr certificates;
    // Owned by `cms`.
    X509 *signer = nullptr;
};

CmsSignature::CmsSignature(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
CmsSignature::CmsSignature(CmsSignature &&) noexcept = default;
CmsSignature &CmsSignature::operator=(CmsSignature &&) noexcept = default;
CmsSignature::~CmsSignature() = default;

CmsSignature CmsSignature::fromDer(const QByteArray &der)
{
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    auto parts = std::make_unique<Parts>();
    // d2i reads a single DER structure from the start, so bytes after it are left unread.
    parts->cms.reset(d2i_CMS_ContentInfo(nullptr, &cursor, long(der.size())));
    // Cleared whether or not parsing worked: a failure is reported by the checks below, not by the
    // queue.
    ERR_clear_error();
    // Only the signedData content type is accepted; enveloped and other CMS types are refused.
    if (!parts->cms || OBJ_obj2nid(CMS_get0_type(parts->cms.get())) != NID_pkcs7_signed)
        throw AppError(QStringLiteral("semnătura nu este o structură CMS semnată"));
    // Content carried inside would be what it signs, not the PDF's bytes around it.
    if (CMS_is_detached(parts->cms.get()) != 1)
        throw AppError(QStringLiteral("semnătura nu este detașată de conținut"));
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(parts->cms.get());
    // Exactly one SignerInfo is accepted; zero or several are refused.
    if (sk_CMS_SignerInfo_num(signers) != 1)
        throw AppError(QStringLiteral("semnătura trebuie să aibă un singur semnatar"));
    // Matches the SignerInfo against the certificates carried in the CMS itself, which sets the
    // signer certificate read back just below. A failure is left to the null check.
    CMS_set1_signers_certs(parts->cms.get(), nullptr, 0);
    ERR_clear_error();
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(signers, 0), nullptr, &parts->signer, nullptr, nullptr);
    if (!parts->signer)
        throw AppError(QStringLiteral("semnătura nu conține certificatul semnatarului"));
    // These certificates serve untrustedBecause() as the untrusted intermediates of the chain.
    parts->certificates.reset(CMS_get1_certs(parts->cms.get()));
    return CmsSignature(std::move(parts));
}

QString CmsSignature::signerName() const
{
    // Empty when the signer's subject has no common name.
    return commonName(m_parts->signer);
}

std::optional<QDateTime> CmsSignature::timeStamped() const
{
    // Index 0 is the only signer, as fromDer required.
    CMS_SignerInfo *signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(m_parts->cms.get()), 0);
    // A starting position of -1 searches the unsigned attributes from the first one.
    const int at = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1);
    if (at < 0)
        return std::nullopt;
    const ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(signer, at), 0);
    // The token is expected as a SEQUENCE, whose stored bytes are its DER encoding; any other type
    // counts as no time-stamp.
    if (!value || value->type != V_ASN1_SEQUENCE)
        return std::nullopt;
    const ASN1_STRING *sequence = value->value.sequence;
    return TimeStamp::time(
        QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(sequence)), ASN1_STRING_length(sequence)));
}

bool CmsSignature::signs(const QByteArray &data) const
{
    const BioPtr content(BIO_new_mem_buf(data.constData(), int(data.size())));
    // The certificate is judged apart, by untrustedBecause(): here only the bytes are.
    const bool verified = content && CMS_verify(m_parts->cms.get(), nullptr, nullptr, content.get(), nullptr,
                                                CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    ERR_clear_error();
    return verified;
}

QString CmsSignature::untrustedBecause(const TrustedRoots &roots) const
{
    // A certificate that names its uses must allow signing.
    if ((X509_get_extension_flags(m_parts->signer) & EXFLAG_KUSAGE) != 0 &&
        (X509_get_key_usage(m_parts->signer) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
        return QStringLiteral("certificatul nu este destinat semnăturilor");
    const StoreContextPtr context(X509_STORE_CTX_new());
    // The context verifies the signer against the roots' store, with the carried certificates
    // offered as intermediates. No time is set, so validity is judged at the current time.
    if (!context || X509_STORE_CTX_init(context.get(), roots.m_parts->store.get(), m_parts->signer,
                                        m_parts->certificates.get()) != 1) {
        ERR_clear_error();
        return QStringLiteral("lanțul certificatului nu poate fi verificat");
    }
    const bool trusted = X509_verify_cert(context.get()) == 1;
    ERR_clear_error();
    // An empty string is the trusted answer; otherwise the fault comes in the user's words.
    return trusted ? QString() : chainFault(context.get());
}
