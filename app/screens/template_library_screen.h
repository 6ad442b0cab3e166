#pragma once

#include "mechanisms/file_library.h"
#include "models/template_global.h"

// "Bibliotecă": the templates shared by every subscriber, by category. A template is read,
// downloaded, used to create a personal document, or copied into the personal library; a
// super administrator also reaches the library's administration.
class TemplateLibraryScreenState : public FileListOf<TemplateGlobal> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool superadmin READ superadmin CONSTANT)

public:
    using Actions = TileActionTable<TemplateLibraryScreenState, TemplateGlobal>;

    explicit TemplateLibraryScreenState(QObject *parent = nullptr)
        : TemplateLibraryScreenState(Ports::current(), parent)
    {}
    TemplateLibraryScreenState(Ports ports, QObject *parent = nullptr);

    // The actions of a template's tile and what each one runs.
    [[nodiscard]] static const Actions &actions();
    [[nodiscard]] bool superadmin() const;
    [[nodiscard]] static QString _iconPentruCategorie(const QString &key);
    [[nodiscard]] static QString _culoarePentruCategorie(const QString &key);

    void _incarca() override;
    void _sterge(int) override {}
    void _actiune(int row, const QString &key) override { actions().run(*this, row, key); }
    void _atinge(int row) override { _arataDetalii(row); }
    // "Gestionare": the administration page; the library reloads when it closes.
    void _nou() override;

    void _arataDetalii(int row);
    void _foloseste(int row);
    void _adaugaInBibliotecaMea(int row);
    void _descarca(int row);

protected:
    bool hasTypeChips() const override { return true; }
    FileTile tile(const TemplateGlobal &t) const override;
    QString titleOf(const TemplateGlobal &t) const override { return t.denumire; }
    FileSection sectionOf(const TemplateGlobal &t) const override;
    QString typeOf(const TemplateGlobal &t) const override { return t.categorie; }

private:
    // A button of the details dialog: what it runs on the template's row.
    using Step = void (TemplateLibraryScreenState::*)(int);

    QCoro::Task<> gestioneaza();
    // The details dialog's choice, run on the template `id` wherever the list now shows it.
    QCoro::Task<> alegeDinDetalii(ActionChoice choice, QList<Step> steps, int id);
};
