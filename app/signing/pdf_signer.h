#pragma once

#include "document/pdf_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

class SigningKey;

// Signs a finished PDF in the PAdES baseline profile: an incremental update adds a signature
// field whose value is a detached CAdES signature over the whole file but its own hole, so that
// signatures already in the file stay valid. With a place, the field shows "Semnat digital de
// {nume}" and the date there; without one it is invisible.
namespace PdfSigner {

// An AppError when the file cannot be completed or the key cannot sign.
// With a time-stamp authority's URL the signature carries its token (PAdES B-T); without, it is
// PAdES B-B.
[[nodiscard]] QByteArray sign(const QByteArray &pdf, const SigningKey &key, const std::optional<PdfPagePlace> &place,
                              const QString &timeStampUrl = {}, const QDateTime &when = QDateTime::currentDateTime());

} // namespace PdfSigner
