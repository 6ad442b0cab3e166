#pragma once

#include "mechanisms/register_state.h"
#include "models/adresa.h"
#include "models/contract.h"
#include "models/proces_verbal.h"

// The contracts register: the derived status decides a contract's chip and filter, monthly
// contracts carry their month and duplicate onto the following month.
class ContracteListScreenState : public RegisterOf<Contract> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ContracteListScreenState(QObject *parent = nullptr) : ContracteListScreenState(Ports::current(), parent) {}
    ContracteListScreenState(Ports ports, QObject *parent = nullptr);

    static const RegisterKind<Contract> kind;
    // A contract's card (`_buildContract`) as of `now`.
    [[nodiscard]] static ListCard buildContract(const Contract &contract, const QDateTime &now);
    // The dialog of a contract's copy, or why none can be offered (a date that cannot be read).
    [[nodiscard]] static std::variant<Duplicare<Contract>, QString> duplicare(const Contract &sursa, QDate azi);
};

// The PV register: duplicates move the reference period one month on.
class ProceseVerbaleListScreenState : public RegisterOf<ProcesVerbal> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ProceseVerbaleListScreenState(QObject *parent = nullptr)
        : ProceseVerbaleListScreenState(Ports::current(), parent)
    {}
    ProceseVerbaleListScreenState(Ports ports, QObject *parent = nullptr);

    static const RegisterKind<ProcesVerbal> kind;
    [[nodiscard]] static ListCard buildPv(const ProcesVerbal &pv, const QDateTime &now);
    [[nodiscard]] static std::variant<Duplicare<ProcesVerbal>, QString> duplicare(const ProcesVerbal &sursa, QDate azi);

    // The month's PVs: a draft for every active monthly contract whose period reaches into the
    // month that begins on `luna` and that has no PV for that month yet, dated `azi` and
    // numbered on from the newest PV; `existente` counts the contracts that already had one.
    struct PvLunare {
        QList<ProcesVerbal> noi;
        int existente = 0;
    };
    [[nodiscard]] static PvLunare pvLunare(const QList<Contract> &contracte, const QList<ProcesVerbal> &pvuri,
                                           QDate luna, QDate azi);
    // "Generează PV-urile lunii": asks for the month (the previous one offered), then makes its PVs.
    [[nodiscard]] QString textGenerare() const override;
    void _genereaza() override;

private:
    QCoro::Task<> genereaza();
    bool m_genereaza = false;
};

// The letters register.
class AdreseListScreenState : public RegisterOf<Adresa> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AdreseListScreenState(QObject *parent = nullptr) : AdreseListScreenState(Ports::current(), parent) {}
    AdreseListScreenState(Ports ports, QObject *parent = nullptr);

    static const RegisterKind<Adresa> kind;
    [[nodiscard]] static ListCard buildAdresa(const Adresa &adresa, const QDateTime &now);
    [[nodiscard]] static std::variant<Duplicare<Adresa>, QString> duplicare(const Adresa &sursa, QDate azi);
};
