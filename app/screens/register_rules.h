#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "duplicate_rules.h"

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

// The number offered to a duplicate, by the copy rules the server's regeneration follows too
// (DuplicateRules::nextNumber).
[[nodiscard]] QString numarUrmator(const QString &numar);

// The app's days and the copy rules' days.
[[nodiscard]] DuplicateRules::Day ruleDay(QDate date);
[[nodiscard]] QDate fromRuleDay(const DuplicateRules::Day &day);

// A stored date (StoredDate) shown as "dd/MM/yyyy"; any other text is shown unchanged.
[[nodiscard]] QString formatData(const QString &text);

// "Martie 2025".
[[nodiscard]] QString lunaAn(QDate date);

// The status a contract is listed under: an active contract counts as expired from the first
// moment of its end day; an end date that cannot be read leaves it active.
[[nodiscard]] QString statusReal(const Contract &contract, const QDateTime &now);

// How soon a contract that is still active expires, for its warning: the whole days from `now`'s
// day to its end day, when that is 30 or fewer; nothing for any other contract, an expired one
// (statusReal) included.
[[nodiscard]] std::optional<int> zileRamase(const Contract &contract, const QDateTime &now);
// The warning's text.
[[nodiscard]] QString expiraIn(int zile);
inline constexpr int zileAvertizare = 30;

// Whether a contract's period, from its start to its end (open without one), reaches into the
// month that begins on `primaZi`. A start that cannot be read reaches no month; an end that
// cannot be read leaves the period open, as it leaves the contract active.
[[nodiscard]] bool cuprindeLuna(const Contract &contract, QDate primaZi);

// The colours of the status chips, by the names the views know.
[[nodiscard]] QString culoareContract(const QString &status);
[[nodiscard]] QString culoareProcesVerbal(const QString &status);
[[nodiscard]] QString culoareAdresa(const QString &status);

} // namespace RegisterRules
