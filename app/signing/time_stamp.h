#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// RFC 3161 time-stamps: the token an authority signs over a signature's value, which proves the
// signature existed at the authority's time (PAdES B-T), whatever the signer's clock said.
namespace TimeStamp {

// The DER TimeStampToken over the SHA-256 of `signatureValue`, asked of the authority at `url`
// over HTTP. An AppError, in words for the user, when the authority cannot be reached, refuses,
// or answers with a token over other bytes or for another request.
[[nodiscard]] QByteArray request(const QString &url, const QByteArray &signatureValue);

// The time a DER TimeStampToken states; nothing when the bytes are not one.
[[nodiscard]] std::optional<QDateTime> time(const QByteArray &token);

} // namespace TimeStamp
