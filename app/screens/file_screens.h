#pragma once

#include "mechanisms/edit_cycle.h"
#include "mechanisms/file_library.h"
#include "models/document_meu.h"
#include "models/template_global.h"
#include "models/template_personal.h"

// "Bibliotecă": the templates shared by every subscriber, by category. A template is read,
// downloaded, used to create a personal document, or copied into the personal library; a
// super administrator also reaches the library's administration.
class TemplateLibraryScreenState : public FileListOf<TemplateGlobal> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool superadmin READ superadmin CONSTANT)

public:
    explicit TemplateLibraryScreenState(QObject *parent = nullptr)
        : TemplateLibraryScreenState(Ports::current(), parent)
    {}
    TemplateLibraryScreenState(Ports ports, QObject *parent = nullptr);

    [[nodiscard]] bool superadmin() const;
    [[nodiscard]] static QString _iconPentruCategorie(const QString &key);
    [[nodiscard]] static QString _culoarePentruCategorie(const QString &key);

    void _incarca() override;
    void _sterge(int) override {}
    void _actiune(int row, const QString &key) override;
    void _atinge(int row) override { _arataDetalii(row); }
    // "Gestionare": the administration page; the library reloads when it closes.
    void _nou() override;

    void _arataDetalii(int row);
    void _foloseste(int row);
    void _adaugaInBibliotecaMea(int row);
    void _descarca(int row);

protected:
    bool cuChips() const override { return true; }
    FileTile tile(const TemplateGlobal &t) const override;
    QString titluDe(const TemplateGlobal &t) const override { return t.denumire; }
    FileSection sectiuneDe(const TemplateGlobal &t) const override;
    QString tipDe(const TemplateGlobal &t) const override { return t.categorie; }
};

// "Documentele mele": the subscriber's own documents, filtered by the server by type, text and
// period; uploaded, described, duplicated, downloaded, finalised and edited in the word
// processor. Only drafts are deleted.
class DocumenteMeleScreenState : public FileListOf<DocumentMeu> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString perioada READ perioada NOTIFY filtreChanged)

public:
    explicit DocumenteMeleScreenState(QObject *parent = nullptr) : DocumenteMeleScreenState(Ports::current(), parent) {}
    DocumenteMeleScreenState(Ports ports, QObject *parent = nullptr);

    static const EditCycleKind &editare();
    // The period chip's label: "Interval dată" without a period.
    [[nodiscard]] QString perioada() const;
    [[nodiscard]] static QString _formatInterval(QDate start, QDate end);
    [[nodiscard]] static QString _formatDate(const QString &text);

    void _incarca() override;
    void _sterge(int row) override;
    void _actiune(int row, const QString &key) override;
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
    bool cuChips() const override { return true; }
    bool chipsMereu() const override { return true; }
    FileTile tile(const DocumentMeu &d) const override;
    QString titluDe(const DocumentMeu &d) const override { return d.titlu; }
    QString tipDe(const DocumentMeu &d) const override { return d.tip; }

private:
    std::optional<std::pair<QDate, QDate>> m_perioada;
};

// "Biblioteca mea": the subscriber's own templates, by type: uploaded .docx files and copies
// of library templates, edited in the word processor and used to create documents.
class BibliotecaMeaScreenState : public FileListOf<TemplatePersonal> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BibliotecaMeaScreenState(QObject *parent = nullptr) : BibliotecaMeaScreenState(Ports::current(), parent) {}
    BibliotecaMeaScreenState(Ports ports, QObject *parent = nullptr);

    static const EditCycleKind &editare();

    void _incarca() override;
    void _sterge(int row) override;
    void _actiune(int row, const QString &key) override;
    // "Template nou (.docx)".
    void _nou() override { _uploadPropriu(); }

    void _uploadPropriu();
    void _editeazaMeta(int row);
    void _editeaza(int row);
    void _descarca(int row);
    void _foloseste(int row);

protected:
    QString subtitluSectiune(qsizetype n) const override;
    FileTile tile(const TemplatePersonal &t) const override;
    QString titluDe(const TemplatePersonal &t) const override { return t.denumire; }
    FileSection sectiuneDe(const TemplatePersonal &t) const override;
};

// The administration of the shared library, for a super administrator: add a template with
// its file, change it or its file, delete it. The server decides who may.
class TemplateAdminScreenState : public FileListOf<TemplateGlobal> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TemplateAdminScreenState(QObject *parent = nullptr) : TemplateAdminScreenState(Ports::current(), parent) {}
    TemplateAdminScreenState(Ports ports, QObject *parent = nullptr);

    void _incarca() override;
    void _sterge(int row) override;
    void _actiune(int row, const QString &key) override;
    void _nou() override { _formular(-1); }
    // The new-template dialog with row -1, the edit dialog of the row's template otherwise.
    void _formular(int row);

protected:
    FileTile tile(const TemplateGlobal &t) const override;
    QString titluDe(const TemplateGlobal &t) const override { return t.denumire; }
};
