/*
 * Declares the contract categories' list screen, which plugs its card, its dialog and the reading
 * of that dialog into the generic record list. The parent-only constructor takes the current
 * ports, and the other lets a caller pass its own.
 */
#pragma once

#include "mechanisms/list_screen_state.h"
#include "models/categorie_contract.h"

// The contract categories: searched locally, added and edited; never deleted.
class CategoriiScreenState : public RecordListState<CategorieContract> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CategoriiScreenState(QObject *parent = nullptr) : CategoriiScreenState(Ports::current(), parent) {}
    CategoriiScreenState(Ports ports, QObject *parent = nullptr);

protected:
    [[nodiscard]] ListCard card(const CategorieContract &categorie) const override;
    [[nodiscard]] DialogDraft formular(const CategorieContract *editat) const override;
    // The error-text alternative is part of the base's contract; this screen always returns a
    // category.
    [[nodiscard]] std::variant<CategorieContract, QString> dinFormular(const CategorieContract *editat,
                                                                       const QVariantMap &valori) const override;
};
