#pragma once

#include "mechanisms/file_library.h"
#include "models/template_global.h"

// The administration of the shared library, for a super administrator: add a template with
// its file, change it or its file, delete it. The server decides who may.
class TemplateAdminScreenState : public FileListOf<TemplateGlobal> {
    Q_OBJECT
    QML_ELEMENT

public:
    using Actions = TileActionTable<TemplateAdminScreenState, TemplateGlobal>;

    explicit TemplateAdminScreenState(QObject *parent = nullptr) : TemplateAdminScreenState(Ports::current(), parent) {}
    TemplateAdminScreenState(Ports ports, QObject *parent = nullptr);

    // The actions of a template's tile and what each one runs.
    [[nodiscard]] static const Actions &actions();

    void _incarca() override;
    void _sterge(int row) override;
    void _actiune(int row, const QString &key) override { actions().run(*this, row, key); }
    void _nou() override { _formular(-1); }
    // The new-template dialog with row -1, the edit dialog of the row's template otherwise.
    void _formular(int row);

protected:
    FileTile tile(const TemplateGlobal &t) const override;
    QString titleOf(const TemplateGlobal &t) const override { return t.denumire; }
};
