#pragma once

#include "mechanisms/edit_cycle.h"
#include "mechanisms/file_library.h"
#include "models/document_meu.h"

// "Documentele mele": the subscriber's own documents, filtered by the server by type, text and
// period; uploaded, described, duplicated, downloaded, finalised and edited in the word
// processor. Only drafts are deleted.
class DocumenteMeleScreenState : public FileListOf<DocumentMeu> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString perioada READ perioada NOTIFY filtreChanged)

public:
    using Actions = TileActionTable<DocumenteMeleScreenState, DocumentMeu>;

    explicit DocumenteMeleScreenState(QObject *parent = nullptr) : DocumenteMeleScreenState(Ports::current(), parent) {}
    DocumenteMeleScreenState(Ports ports, QObject *parent = nullptr);

    // The actions of a document's tile, its status badge among them, and what each one runs.
    [[nodiscard]] static const Actions &actions();
    static const EditCycleKind &editare();
    // The period chip's label: "Interval dată" without a period.
    [[nodiscard]] QString perioada() const;
    [[nodiscard]] static QString _formatInterval(QDate start, QDate end);
    [[nodiscard]] static QString _formatDate(const QString &text);

    void _incarca() override;
    void _sterge(int row) override;
    void _actiune(int row, const QString &key) override { actions().run(*this, row, key); }
    // "Document nou".
    void _nou() override { _formular(-1); }

    // The date-range picker; a confirmed range filters the list.
    Q_INVOKABLE void _selecteazaInterval();
    // The period chip's close icon.
    Q_INVOKABLE void _stergeInterval();
    void _toggleStatus(int row);
    void _descarca(int row);
    void _editeazaInWord(int row);
    void _duplica(int row);
    // The new-document dialog with row -1, the edit dialog of the row's document otherwise.
    void _formular(int row);

protected:
    bool hasTypeChips() const override { return true; }
    bool chipsAlwaysShown() const override { return true; }
    FileTile tile(const DocumentMeu &d) const override;
    QString titleOf(const DocumentMeu &d) const override { return d.titlu; }
    QString typeOf(const DocumentMeu &d) const override { return d.tip; }

private:
    QCoro::Task<> alegeInterval(std::optional<std::pair<QDate, QDate>> curenta);

    std::optional<std::pair<QDate, QDate>> m_perioada;
};
