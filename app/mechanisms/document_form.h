#pragma once

#include "mechanisms/form_picker.h"
#include "models/categorie_contract.h"
#include "models/client.h"
#include "models/contract.h"
#include "services/envelope.h"
#include "shell/ports.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <variant>

// What the three document forms share: the lists they offer, loaded side by side when the page
// opens; the values of the fields, each field's error under it; the dates and their pickers;
// the saving flag that refuses a second save; and the page closing with true once saved.
// Each kind says which lists it needs, how an edited record fills the fields, what it checks
// and what record its fields make.
class DocumentFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use ContractFormScreenState, ProcesVerbalFormScreenState or AdresaFormScreenState")
    Q_PROPERTY(int pagina READ pagina WRITE setPagina NOTIFY paginaChanged)
    Q_PROPERTY(QVariantMap editat READ editat WRITE setEditat NOTIFY editatChanged)
    Q_PROPERTY(bool _esteEditare READ esteEditare NOTIFY editatChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QVariantMap valori READ valori NOTIFY valoriChanged)
    Q_PROPERTY(QVariantMap erori READ erori NOTIFY eroriChanged)
    Q_PROPERTY(QVariantMap optiuni READ optiuni NOTIFY valoriChanged)
    Q_PROPERTY(FormPicker *client READ client CONSTANT)
    Q_PROPERTY(FormPicker *categorie READ categorie CONSTANT)
    Q_PROPERTY(FormPicker *contract READ contract CONSTANT)

public:
    // An entry of a drop-down: the value stored and the label shown.
    struct Alegere {
        QString valoare;
        QString eticheta;
    };

    [[nodiscard]] int pagina() const { return m_pagina; }
    void setPagina(int pagina);
    // The record the form edits, in its JSON form; empty for a new one.
    [[nodiscard]] QVariantMap editat() const { return m_editat; }
    void setEditat(const QVariantMap &editat);
    [[nodiscard]] bool esteEditare() const { return !m_editat.isEmpty(); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool saving() const { return m_saving; }
    // Texts, choices and switches by field key; dates as they show ("dd.MM.yyyy").
    [[nodiscard]] QVariantMap valori() const;
    [[nodiscard]] QVariantMap erori() const { return m_erori; }
    // Each drop-down's entries by field key, with a stored value outside the list added as is.
    [[nodiscard]] QVariantMap optiuni() const;
    [[nodiscard]] FormPicker *client() { return &m_client; }
    [[nodiscard]] FormPicker *categorie() { return &m_categorie; }
    [[nodiscard]] FormPicker *contract() { return &m_contract; }

    // Loads the lists the form offers and fills the fields from the edited record.
    Q_INVOKABLE void _incarcaDate();
    // A field changed by the user.
    Q_INVOKABLE void setValoare(const QString &cheie, const QVariant &valoare);
    // The date picker of one date field; a picked date replaces it.
    Q_INVOKABLE void _selecteazaData(const QString &cheie);
    // Checks the fields and sends the record; the page closes with true once it is saved.
    Q_INVOKABLE void _salveaza();

    // A decimal value as the form reads it: a point or a comma before the decimals; nothing
    // for an empty text; an error text for anything else that is not a finite number.
    [[nodiscard]] static std::variant<std::optional<double>, QString> citesteValoare(const QString &text);
    // A value as the form shows it: its shortest exact form with at least one decimal.
    [[nodiscard]] static QString textValoare(std::optional<double> valoare);

Q_SIGNALS:
    void paginaChanged();
    void editatChanged();
    void loadingChanged();
    void savingChanged();
    void valoriChanged();
    void eroriChanged();

protected:
    // The lists a kind needs; those it does not need are never asked for.
    struct Liste {
        bool clienti = true;
        bool categorii = true;
        bool contracte = false;
        bool clientDupaLocalitate = false; // clients are also found by their town
    };

    DocumentFormState(Ports ports, Liste liste, QObject *parent);

    // Fills the fields from the edited record (in its JSON form); called once the lists are in,
    // whether or not they loaded, so that an edited record is never shown blank.
    virtual void fill(const QJsonObject &editat) = 0;
    // The errors of the fields by key, beyond the required texts.
    [[nodiscard]] virtual QVariantMap validate() const = 0;
    // Sends the record the fields make (with the edited record's id in edit mode).
    [[nodiscard]] virtual QCoro::Task<Envelope> submit() = 0;
    // "Contract creat" or "Contract actualizat", and so on.
    [[nodiscard]] virtual QString mesajSalvat() const = 0;
    // A field changed: the kind may follow it with others.
    virtual void dupaSchimbare(const QString &) {}

    // The fields' texts and choices, and the keys of the required texts.
    void define(QVariantMap valori, QStringList obligatorii, QHash<QString, QList<Alegere>> alegeri);
    void seteaza(const QString &cheie, const QVariant &valoare);
    [[nodiscard]] QString text(const QString &cheie) const { return m_valori.value(cheie).toString(); }
    [[nodiscard]] bool flag(const QString &cheie) const { return m_valori.value(cheie).toBool(); }
    // A date field; `gol` is what it shows without a date.
    void definesteData(const QString &cheie, std::optional<QDate> data, QString gol = {});
    void seteazaData(const QString &cheie, std::optional<QDate> data);
    [[nodiscard]] std::optional<QDate> data(const QString &cheie) const { return m_date.value(cheie); }
    // The picker's starting date when the field has none.
    virtual QDate inceputPicker(const QString &cheie) const;
    // The value field's number, or nothing; only after validate() accepted it.
    [[nodiscard]] std::optional<double> valoare(const QString &cheie) const;
    // The day of a date the record holds (StoredDate).
    [[nodiscard]] static std::optional<QDate> dataDin(const std::optional<QString> &text);
    [[nodiscard]] static QString iso(QDate data);

    Ports m_ports;
    FormPicker m_client;
    FormPicker m_categorie;
    FormPicker m_contract;
    QList<Contract> m_contracte; // the PV form's reference contracts

private:
    void setLoading(bool loading);
    void setSaving(bool saving);
    void aplicaListe(QList<Client> clienti, QList<CategorieContract> categorii, QList<Contract> contracte);
    QCoro::Task<> incarcaListe(QCoro::Task<QList<Client>> clienti, QCoro::Task<QList<CategorieContract>> categorii,
                               QCoro::Task<QList<Contract>> contracte);
    QCoro::Task<> alegeData(QString cheie, QDate start);
    // Sends the form and, once saved, says `salvat` and closes the page `pagina`, both as they
    // were when the save started.
    QCoro::Task<> trimite(QCoro::Task<Envelope> request, QString salvat, int pagina);
    [[nodiscard]] QVariantMap toateErorile() const;

    int m_pagina = -1;
    QVariantMap m_editat;
    Liste m_liste;
    bool m_loading = true;
    bool m_saving = false;
    QVariantMap m_valori;
    QStringList m_obligatorii;
    QHash<QString, QList<Alegere>> m_alegeri;
    QHash<QString, std::optional<QDate>> m_date;
    QHash<QString, QString> m_dateGoale;
    QVariantMap m_erori;
};
