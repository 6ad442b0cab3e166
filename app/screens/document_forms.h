#pragma once

#include "mechanisms/document_form.h"
#include "models/adresa.h"
#include "models/proces_verbal.h"

// A contract's header data: number, title, client, category, dates, periodicity, value,
// currency, status and remarks.
class ContractFormScreenState : public DocumentFormState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ContractFormScreenState(QObject *parent = nullptr) : ContractFormScreenState(Ports::current(), parent) {}
    ContractFormScreenState(Ports ports, QObject *parent = nullptr);

protected:
    void fill(const QJsonObject &editat) override;
    [[nodiscard]] QVariantMap validate() const override;
    [[nodiscard]] QCoro::Task<Envelope> submit() override;
    [[nodiscard]] QString mesajSalvat() const override;
    // The end date's picker starts a year after the start while there is no end date.
    [[nodiscard]] QDate inceputPicker(const QString &cheie) const override;
};

// A PV's header data; its reference contract is one of the chosen client's.
class ProcesVerbalFormScreenState : public DocumentFormState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ProcesVerbalFormScreenState(QObject *parent = nullptr)
        : ProcesVerbalFormScreenState(Ports::current(), parent)
    {}
    ProcesVerbalFormScreenState(Ports ports, QObject *parent = nullptr);

protected:
    void fill(const QJsonObject &editat) override;
    [[nodiscard]] QVariantMap validate() const override;
    [[nodiscard]] QCoro::Task<Envelope> submit() override;
    [[nodiscard]] QString mesajSalvat() const override;
    // A new client offers only its own contracts and lets go of another client's contract.
    void dupaSchimbare(const QString &cheie) override;
};

// A letter's header data; its recipient follows the chosen client until the user writes one.
class AdresaFormScreenState : public DocumentFormState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AdresaFormScreenState(QObject *parent = nullptr) : AdresaFormScreenState(Ports::current(), parent) {}
    AdresaFormScreenState(Ports ports, QObject *parent = nullptr);

protected:
    void fill(const QJsonObject &editat) override;
    [[nodiscard]] QVariantMap validate() const override { return {}; }
    [[nodiscard]] QCoro::Task<Envelope> submit() override;
    [[nodiscard]] QString mesajSalvat() const override;
    void dupaSchimbare(const QString &cheie) override;

private:
    QString m_destinatarDinClient; // the recipient as the chosen client filled it in
};
