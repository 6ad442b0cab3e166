#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

struct Contract;

// The rules the three document registers share: the order of document numbers, the number
// offered to a duplicate, the dates they show and offer, and the derived status of a contract.
namespace RegisterRules {

// A document number as the list orders it, read once.
struct NumarOrdonat {
    explicit NumarOrdonat(QString numar);
    QString text;
    std::optional<qlonglong> intreg; // when the whole text reads as a whole number
};

// Whether number `a` is listed before `b`: two whole numbers larger first (10 before 9),
// anything else as texts, greater first (C-9 before C-10).
[[nodiscard]] bool numarInainte(const NumarOrdonat &a, const NumarOrdonat &b);
[[nodiscard]] bool numarInainte(const QString &a, const QString &b);

// The number offered to a duplicate: the trailing digits plus one, without leading zeros
// (CTR-007 gives CTR-8); without trailing digits, or with more than 64 bits of them, the
// number followed by "-copie".
[[nodiscard]] QString sugestNumarUrmator(const QString &numar);

// A stored date (StoredDate) shown as "dd/MM/yyyy"; any other text is shown unchanged.
[[nodiscard]] QString formatData(const QString &text);

// The same day one month later; a day the month lacks rolls into the next month
// (31 January 2025 gives 3 March 2025).
[[nodiscard]] QDate lunaUrmatoare(QDate date);
// "Martie 2025".
[[nodiscard]] QString lunaAn(QDate date);

// The status a contract is listed under: an active contract counts as expired from the first
// moment of its end day; an end date that cannot be read leaves it active.
[[nodiscard]] QString statusReal(const Contract &contract, const QDateTime &now);

// The colours of the status chips, by the names the views know.
[[nodiscard]] QString culoareContract(const QString &status);
[[nodiscard]] QString culoareProcesVerbal(const QString &status);
[[nodiscard]] QString culoareAdresa(const QString &status);

} // namespace RegisterRules
