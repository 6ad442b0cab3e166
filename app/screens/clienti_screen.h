#pragma once

#include "mechanisms/list_screen_state.h"
#include "models/client.h"

// The subscriber's clients: searched locally as the user types, added, edited and deleted.
class ClientiScreenState : public RecordListState<Client> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ClientiScreenState(QObject *parent = nullptr) : ClientiScreenState(Ports::current(), parent) {}
    ClientiScreenState(Ports ports, QObject *parent = nullptr);

protected:
    // The name, and its CIF, town and county joined by " • " when it has any.
    [[nodiscard]] ListCard card(const Client &client) const override;
    [[nodiscard]] DialogDraft formular(const Client *editat) const override;
    [[nodiscard]] std::variant<Client, QString> dinFormular(const Client *editat,
                                                            const QVariantMap &valori) const override;
    [[nodiscard]] StergereTexte stergere(const Client &client) const override;
    void incarcareEsuata(const QString &eroare) override;
};
