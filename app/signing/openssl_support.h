#pragma once

#include <QString>
#include <memory>

#include <openssl/x509.h>

// An OpenSSL object owned by a unique_ptr that frees it with the library's own function.
template<typename T, void (*Free)(T *)>
struct OpenSslDeleter {
    void operator()(T *p) const { Free(p); }
};
template<typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, OpenSslDeleter<T, Free>>;

// The person or firm a certificate names (its subject's common name); empty when it has none.
[[nodiscard]] QString commonName(const X509 *certificate);
