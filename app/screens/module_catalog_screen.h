#pragma once

#include "mechanisms/list_screen_state.h"
#include "models/modul_contract.h"

// What tells the three module catalogues apart: their backend calls and their texts.
struct ModuleCatalog {
    RecordListState<ModulContract>::Servicii servicii;
    QString textGol;       // the empty list
    QString titluNou;      // the dialog for a new module
    QString titluEditare;  // the dialog for an existing module
    QString titluStergere; // the delete confirmation

    static const ModuleCatalog contracte;
    static const ModuleCatalog proceseVerbale;
    static const ModuleCatalog adrese;
};

// A catalogue of reusable text modules: listed, reordered on screen by dragging, added,
// edited and deleted. The contract, PV and letter catalogues are this screen with their own
// catalogue.
class ModuleCatalogState : public RecordListState<ModulContract> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use ModuleScreenState, ModulePvScreenState or ModuleAdresaScreenState")
    Q_PROPERTY(QString textGol READ textGol CONSTANT)

public:
    [[nodiscard]] QString textGol() const { return m_catalog.textGol; }
    [[nodiscard]] QString titluNou() const { return m_catalog.titluNou; }
    [[nodiscard]] QString titluEditare() const { return m_catalog.titluEditare; }

protected:
    ModuleCatalogState(Ports ports, const ModuleCatalog &catalog, QObject *parent);

    // Its order in the badge, its title, and its text cut after 80 characters.
    [[nodiscard]] ListCard card(const ModulContract &modul) const override;
    [[nodiscard]] DialogDraft formular(const ModulContract *editat) const override;
    [[nodiscard]] std::variant<ModulContract, QString> dinFormular(const ModulContract *editat,
                                                                   const QVariantMap &valori) const override;
    [[nodiscard]] StergereTexte stergere(const ModulContract &modul) const override;

private:
    const ModuleCatalog &m_catalog;
};

// The contract modules.
class ModuleScreenState : public ModuleCatalogState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ModuleScreenState(QObject *parent = nullptr) : ModuleScreenState(Ports::current(), parent) {}
    ModuleScreenState(Ports ports, QObject *parent = nullptr)
        : ModuleCatalogState(ports, ModuleCatalog::contracte, parent)
    {}
};

// The PV modules.
class ModulePvScreenState : public ModuleCatalogState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ModulePvScreenState(QObject *parent = nullptr) : ModulePvScreenState(Ports::current(), parent) {}
    ModulePvScreenState(Ports ports, QObject *parent = nullptr)
        : ModuleCatalogState(ports, ModuleCatalog::proceseVerbale, parent)
    {}
};

// The letter modules.
class ModuleAdresaScreenState : public ModuleCatalogState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ModuleAdresaScreenState(QObject *parent = nullptr) : ModuleAdresaScreenState(Ports::current(), parent) {}
    ModuleAdresaScreenState(Ports ports, QObject *parent = nullptr)
        : ModuleCatalogState(ports, ModuleCatalog::adrese, parent)
    {}
};
