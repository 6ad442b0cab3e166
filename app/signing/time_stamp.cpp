/*
 * Obtains an RFC 3161 time-stamp token over a signature value from an authority and reads back the
 * time a token states. `request` builds a query with `makeRequest`, DER-encodes it, sends it with
 * `post` and parses the answer. It checks the granted status and that the token matches the
 * query's imprint and nonce, then returns the token's DER. `time` decodes such a DER token and
 * turns its generation time into a UTC `QDateTime`, or nothing. Every failure in `request` goes
 * through `refuse`, which clears OpenSSL's error queue and throws an `AppError` naming the URL.
 */
#include "signing/time_stamp.h"

#include "models/app_error.h"
#include "signing/openssl_support.h"

#include <curl/curl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ts.h>

namespace {

using RequestPtr = Owned<TS_REQ, TS_REQ_free>;
using ResponsePtr = Owned<TS_RESP, TS_RESP_free>;
using ImprintPtr = Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free>;
using AlgorithmPtr = Owned<X509_ALGOR, X509_ALGOR_free>;
using IntegerPtr = Owned<ASN1_INTEGER, ASN1_INTEGER_free>;
using BignumPtr = Owned<BIGNUM, BN_free>;
using VerifyPtr = Owned<TS_VERIFY_CTX, TS_VERIFY_CTX_free>;
using Pkcs7Ptr = Owned<PKCS7, PKCS7_free>;
using InfoPtr = Owned<TS_TST_INFO, TS_TST_INFO_free>;

// Lets `std::unique_ptr` release the easy handle with `curl_easy_cleanup` when `post` returns, and
// also when `refuse` throws out of it.
struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
// Frees the whole header list that `curl_slist_append` built.
struct HeadersDeleter {
    void operator()(curl_slist *headers) const { curl_slist_free_all(headers); }
};

// libcurl's write callback: appends each received chunk to the `QByteArray` given as
// `CURLOPT_WRITEDATA`. Returning `size * count` tells libcurl every byte was taken; any other
// value would abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *answer)
{
    static_cast<QByteArray *>(answer)->append(data, qsizetype(size) * qsizetype(count));
    return size * count;
}

// Clearing the OpenSSL error queue first keeps the failures of this request from showing up in
// later OpenSSL calls on the same thread.
[[noreturn]] void refuse(const QString &url, const QString &why)
{
    ERR_clear_error();
    throw AppError(QStringLiteral("marca temporală nu a putut fi obținută de la %1: %2").arg(url, why));
}

// A request for the SHA-256 of the bytes, with a fresh nonce, asking for the authority's
// certificate in the token so that a reader can check it.
RequestPtr makeRequest(const QByteArray &bytes)
{
    // Sized for the largest digest OpenSSL knows; SHA-256 fills 32 bytes of it and sets
    // `digestLength` to 32.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    RequestPtr request(TS_REQ_new());
    ImprintPtr imprint(TS_MSG_IMPRINT_new());
    AlgorithmPtr algorithm(X509_ALGOR_new());
    BignumPtr random(BN_new());
    // Steps short-circuit: the first failing call returns null, and the `Owned` wrappers free
    // whatever was already allocated. `BN_rand` with 64 bits and `*_ANY` may yield a nonce with
    // leading zero bits.
    if (!request || !imprint || !algorithm || !random ||
        EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &digestLength, EVP_sha256(), nullptr) != 1 ||
        X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) != 1 ||
        TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1 ||
        TS_MSG_IMPRINT_set_msg(imprint.get(), digest, int(digestLength)) != 1 ||
        TS_REQ_set_version(request.get(), 1) != 1 || TS_REQ_set_msg_imprint(request.get(), imprint.get()) != 1 ||
        BN_rand(random.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
        return nullptr;
    // The nonce lets the verification below tell this authority's answer to this query from any
    // other.
    const IntegerPtr nonce(BN_to_ASN1_INTEGER(random.get(), nullptr));
    // `cert_req` asks the authority to put its signing certificate into the token.
    if (!nonce || TS_REQ_set_nonce(request.get(), nonce.get()) != 1 || TS_REQ_set_cert_req(request.get(), 1) != 1)
        return nullptr;
    return request;
}

QByteArray post(const QString &url, const QByteArray &body)
{
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        refuse(url, QStringLiteral("conexiunea nu poate fi pregătită"));
    // RFC 3161's HTTP transport expects this content type on the query.
    const std::unique_ptr<curl_slist, HeadersDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/timestamp-query"));
    const QByteArray address = url.toUtf8();
    QByteArray answer;
    char reason[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy `CURLOPT_POSTFIELDS`, so `body` must stay alive until
    // `curl_easy_perform` returns. It does, as the caller's argument. The explicit size lets DER
    // bytes containing zeros be sent whole.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    // libcurl writes a reason here on failure; the zero fill leaves an empty message if it writes
    // none.
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, reason);
    // Keeps libcurl from using signals for its timeouts, which matters when this runs off the main
    // thread.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    // Only http and https URLs are accepted; any other scheme fails in `curl_easy_perform` and is
    // refused.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        refuse(url, QString::fromUtf8(reason));
    // Stays 0 if `getinfo` fails, which then counts as a non-200 answer.
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        refuse(url, QStringLiteral("serverul a răspuns cu codul HTTP %1").arg(status));
    return answer;
}

} // namespace

namespace TimeStamp {

QByteArray request(const QString &url, const QByteArray &signatureValue)
{
    const RequestPtr query = makeRequest(signatureValue);
    unsigned char *der = nullptr;
    // A null query takes the same refusal as a failed encoding. `i2d_TS_REQ` allocates `der`
    // because it is passed as null.
    const int derLength = query ? i2d_TS_REQ(query.get(), &der) : -1;
    if (derLength <= 0)
        refuse(url, QStringLiteral("cererea nu poate fi alcătuită"));
    const QByteArray body(reinterpret_cast<const char *>(der), derLength);
    OPENSSL_free(der);

    const QByteArray answer = post(url, body);
    const auto *cursor = reinterpret_cast<const unsigned char *>(answer.constData());
    // `d2i_TS_RESP` advances `cursor`; `answer` owns the bytes and outlives the parse.
    const ResponsePtr response(d2i_TS_RESP(nullptr, &cursor, long(answer.size())));
    if (!response)
        refuse(url, QStringLiteral("răspunsul nu este o marcă temporală RFC 3161"));
    // Only granted (0) and granted-with-modifications (1) are accepted; rejection, waiting and
    // revocation statuses refuse.
    const long status = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get())));
    if (status != TS_STATUS_GRANTED && status != TS_STATUS_GRANTED_WITH_MODS)
        refuse(url, QStringLiteral("autoritatea a refuzat cererea"));
    // The token must be over these bytes and answer this request (its nonce); its signature is
    // the reader's to check against the authorities it trusts.
    const VerifyPtr check(TS_REQ_to_TS_VERIFY_CTX(query.get(), nullptr));
    // A context built from the query compares the token's version, message imprint and nonce with
    // the query's.
    if (!check || TS_RESP_verify_response(check.get(), response.get()) != 1)
        refuse(url, QStringLiteral("marca primită nu corespunde semnăturii"));
    // The response still owns the token; only the DER copy below is freed here.
    PKCS7 *token = TS_RESP_get_token(response.get());
    unsigned char *tokenDer = nullptr;
    const int tokenLength = token ? i2d_PKCS7(token, &tokenDer) : -1;
    if (tokenLength <= 0)
        refuse(url, QStringLiteral("răspunsul nu conține marca temporală"));
    QByteArray out(reinterpret_cast<const char *>(tokenDer), tokenLength);
    OPENSSL_free(tokenDer);
    return out;
}

std::optional<QDateTime> time(const QByteArray &token)
{
    const auto *cursor = reinterpret_cast<const unsigned char *>(token.constData());
    const Pkcs7Ptr pkcs7(d2i_PKCS7(nullptr, &cursor, long(token.size())));
    // Null when the DER is not PKCS#7 or its signed content is not a TSTInfo.
    const InfoPtr info(pkcs7 ? PKCS7_to_TS_TST_INFO(pkcs7.get()) : nullptr);
    struct tm parts = {};
    // Clears the OpenSSL errors a malformed token leaves, so later calls do not see them.
    if (!info || ASN1_TIME_to_tm(TS_TST_INFO_get_time(info.get()), &parts) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // `struct tm` counts years from 1900 and months from 0, so tm_year 125 and tm_mon 3 give April
    // 2025. Fractions of a second are dropped, and the time is UTC as TSTInfo states it.
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

} // namespace TimeStamp
