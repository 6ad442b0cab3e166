#pragma once

#include <QString>

// The labels of the status vocabularies; a value outside a vocabulary is shown as it is.
namespace StatusLabels {
[[nodiscard]] QString contract(const QString &status);
[[nodiscard]] QString procesVerbal(const QString &status);
[[nodiscard]] QString adresa(const QString &status);
// Documents attached to a contract.
[[nodiscard]] QString documentConex(const QString &status);
// Personal documents say "Draft" where the registers say "Ciornă".
[[nodiscard]] QString documentMeu(const QString &status);
} // namespace StatusLabels
