#pragma once

#include "mechanisms/document_kind.h"

#include <QList>

// The three kinds of document the firm issues, each described once: a new kind is one more
// descriptor here, its QML wrappers and its register.
namespace DocumentKinds {

[[nodiscard]] const DocumentKind &contract();
[[nodiscard]] const DocumentKind &pv();
[[nodiscard]] const DocumentKind &adresa();
[[nodiscard]] const QList<const DocumentKind *> &all();

} // namespace DocumentKinds
