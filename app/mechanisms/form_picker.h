#pragma once

#include "mechanisms/card_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct CategorieContract;
struct Client;
struct Contract;

// A type-ahead field over records: the typed text narrows the suggestions (on the list
// model's search text), choosing one selects it and shows its display text. What is saved is
// what is shown: once the text no longer reads as the selection, nothing is selected.
class FormPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A form owns its pickers")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(CardListModel *sugestii READ sugestii CONSTANT)
    Q_PROPERTY(bool selectat READ selectat NOTIFY selectieChanged)

public:
    // One record the picker offers: its id, the text the field shows once it is chosen, and
    // its suggestion (title, detail line, searched fields, and the groups it is offered in).
    struct Optiune {
        int id = 0;
        QString afisare;
        ListCard sugestie;
    };

    explicit FormPicker(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    // Typing: narrows the suggestions; a text that differs from the selection's ends it.
    void setText(const QString &text);
    [[nodiscard]] CardListModel *sugestii() { return &m_sugestii; }
    [[nodiscard]] bool selectat() const { return m_id.has_value(); }
    [[nodiscard]] std::optional<int> id() const { return m_id; }
    [[nodiscard]] const Optiune *selectie() const;

    // The records offered; a selection they no longer hold is kept, shown by its number.
    void setOptiuni(QList<Optiune> optiuni);
    // Offers only the records in this group (a client's contracts); empty offers all.
    void setGrup(const QString &grup) { m_sugestii.setGrup(grup); }
    // Selects a stored id, as an edited record holds it, whether or not it is offered.
    void selecteaza(std::optional<int> id);

    // Chooses the suggestion on this row.
    Q_INVOKABLE void alege(int row);
    // The clear button: no text, no selection.
    Q_INVOKABLE void goleste();

    // How clients, categories and contracts are offered.
    [[nodiscard]] static Optiune client(const Client &client, bool cuLocalitate);
    [[nodiscard]] static Optiune categorie(const CategorieContract &categorie);
    [[nodiscard]] static Optiune contract(const Contract &contract);

Q_SIGNALS:
    void textChanged();
    void selectieChanged();

private:
    void arata(const QString &text);
    [[nodiscard]] QString afisareSelectie() const;

    QList<Optiune> m_optiuni;
    CardListModel m_sugestii;
    std::optional<int> m_id;
    QString m_text;
};
