#pragma once

#include "mechanisms/edit_cycle.h"
#include "mechanisms/file_library.h"
#include "models/template_personal.h"

// "Biblioteca mea": the subscriber's own templates, by type: uploaded .docx files and copies
// of library templates, edited in the word processor and used to create documents.
class BibliotecaMeaScreenState : public FileListOf<TemplatePersonal> {
    Q_OBJECT
    QML_ELEMENT

public:
    using Actions = TileActionTable<BibliotecaMeaScreenState, TemplatePersonal>;

    explicit BibliotecaMeaScreenState(QObject *parent = nullptr) : BibliotecaMeaScreenState(Ports::current(), parent) {}
    BibliotecaMeaScreenState(Ports ports, QObject *parent = nullptr);

    // The actions of a template's tile and what each one runs.
    [[nodiscard]] static const Actions &actions();
    static const EditCycleKind &editare();

    void _incarca() override;
    void _sterge(int row) override;
    void _actiune(int row, const QString &key) override { actions().run(*this, row, key); }
    // "Template nou (.docx)".
    void _nou() override { _uploadPropriu(); }

    void _uploadPropriu();
    void _editeazaMeta(int row);
    void _editeaza(int row);
    void _descarca(int row);
    void _foloseste(int row);

protected:
    QString sectionSubtitle(qsizetype n) const override;
    FileTile tile(const TemplatePersonal &t) const override;
    QString titleOf(const TemplatePersonal &t) const override { return t.denumire; }
    FileSection sectionOf(const TemplatePersonal &t) const override;

private:
    // The picked .docx, then the "Template nou" dialog that uploads it.
    QCoro::Task<> alegeSiIncarca();
};
