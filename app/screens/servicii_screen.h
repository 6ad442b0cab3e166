#pragma once

#include "mechanisms/list_screen_state.h"
#include "models/serviciu.h"

// The billable services: listed, added and edited; no search, no deletion.
class ServiciiScreenState : public RecordListState<Serviciu> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ServiciiScreenState(QObject *parent = nullptr) : ServiciiScreenState(Ports::current(), parent) {}
    ServiciiScreenState(Ports ports, QObject *parent = nullptr);

    // A price in its shortest decimal form with at least one decimal: 150 gives "150.0".
    [[nodiscard]] static QString textPret(double pret);
    // A price typed in the form: a decimal number with a point; nothing when empty or not a
    // number (a comma makes it not a number).
    [[nodiscard]] static std::optional<double> citestePret(const QString &text);

protected:
    [[nodiscard]] ListCard card(const Serviciu &serviciu) const override;
    [[nodiscard]] DialogDraft formular(const Serviciu *editat) const override;
    [[nodiscard]] std::variant<Serviciu, QString> dinFormular(const Serviciu *editat,
                                                              const QVariantMap &valori) const override;
};
