#pragma once

#include "document/document_content.h"
#include "document/document_fonts.h"
#include "document/document_source.h"
#include "document/signature_area.h"
#include "mechanisms/document_kind.h"
#include "services/envelope.h"
#include "shell/ports.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What sets the previews of contracts, PVs and letters apart.
// One preview: the document as a page whose sections and signature block can be edited, its
// saved content or the content assembled from its modules, saving, and the PDF and Word files
// of what is on screen, saved or not.
class DocumentPreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use ContractPreviewScreenState, ProcesVerbalPreviewScreenState or AdresaPreviewScreenState")
    Q_PROPERTY(int pagina READ pagina WRITE setPagina NOTIFY paginaChanged)
    Q_PROPERTY(QVariantMap record READ record WRITE setRecord NOTIFY intrariChanged)
    Q_PROPERTY(QVariantList moduleAtasate READ moduleAtasate WRITE setModuleAtasate NOTIFY intrariChanged)
    Q_PROPERTY(QVariant client READ client WRITE setClient NOTIFY intrariChanged)
    Q_PROPERTY(QString tip READ tip CONSTANT)
    Q_PROPERTY(QString titlu READ titlu NOTIFY stareChanged)
    Q_PROPERTY(QString tooltipEditare READ tooltipEditare CONSTANT)
    Q_PROPERTY(QVariantMap antet READ antet NOTIFY intrariChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stareChanged)
    Q_PROPERTY(QString eroare READ eroare NOTIFY stareChanged)
    Q_PROPERTY(bool modEditare READ modEditare NOTIFY stareChanged)
    Q_PROPERTY(bool salvat READ salvat NOTIFY stareChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stareChanged)
    // A PDF or Word file is being written (off the window's thread).
    Q_PROPERTY(bool exporting READ exporting NOTIFY stareChanged)
    Q_PROPERTY(QString eticheta READ eticheta NOTIFY stareChanged)
    Q_PROPERTY(QVariantList sectiuni READ sectiuni NOTIFY continutIncarcat)
    Q_PROPERTY(QVariantMap semnatari READ semnatari NOTIFY continutIncarcat)
    Q_PROPERTY(bool aplicaSemnatura READ aplicaSemnatura NOTIFY aplicareChanged)
    Q_PROPERTY(bool aplicaStampila READ aplicaStampila NOTIFY aplicareChanged)
    Q_PROPERTY(QString semnaturaUrl READ semnaturaUrl NOTIFY imaginiChanged)
    Q_PROPERTY(QString stampilaUrl READ stampilaUrl NOTIFY imaginiChanged)

public:
    [[nodiscard]] int pagina() const { return m_pagina; }
    void setPagina(int pagina);
    [[nodiscard]] QVariantMap record() const { return m_record.json().toVariantMap(); }
    void setRecord(const QVariantMap &record);
    [[nodiscard]] QVariantList moduleAtasate() const { return m_moduleAtasate.toVariantList(); }
    void setModuleAtasate(const QVariantList &module);
    [[nodiscard]] QVariant client() const;
    void setClient(const QVariant &client);

    [[nodiscard]] QString tip() const { return m_kind.argument; }
    [[nodiscard]] QString titlu() const { return m_loading ? m_kind.preview.titluIncarcare : m_kind.preview.titlu; }
    [[nodiscard]] QString tooltipEditare() const { return m_kind.preview.tooltipEditare; }
    // The page heading: `titlu` and `numar` for contracts and PVs; `destinatar`, `numar`,
    // `data` and `subiect` for letters.
    [[nodiscard]] QVariantMap antet() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    // Why the content could not be loaded; while it is set nothing can be saved.
    [[nodiscard]] QString eroare() const { return m_eroare; }
    [[nodiscard]] bool modEditare() const { return m_modEditare; }
    [[nodiscard]] bool salvat() const { return m_salvat; }
    [[nodiscard]] bool modificat() const { return m_modificat; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool exporting() const { return m_exporting; }
    // The status chip: "Salvat" in view mode or once saved, "Ciornă" otherwise.
    [[nodiscard]] QString eticheta() const;
    // The sections as loaded: `titlu` and `continut`.
    [[nodiscard]] QVariantList sectiuni() const;
    // The signature block's texts as loaded, by their content keys.
    [[nodiscard]] QVariantMap semnatari() const;
    [[nodiscard]] bool aplicaSemnatura() const { return m_continut.semnatari.aplicaSemnatura; }
    [[nodiscard]] bool aplicaStampila() const { return m_continut.semnatari.aplicaStampila; }
    // The images as data URLs; empty when not loaded.
    [[nodiscard]] QString semnaturaUrl() const;
    [[nodiscard]] QString stampilaUrl() const;
    // The content as the editor holds it now.
    [[nodiscard]] const DocumentContent &continut() const { return m_continut; }

    // Sets the initial signature block and loads the content and the images side by side.
    Q_INVOKABLE void _incarca();
    // Tries the content again after a failed load.
    Q_INVOKABLE void _reincarcaContinut();
    // A section's text as its field holds it, whenever the field reports a change (also when
    // it merely starts showing the text): characters the user did not touch keep their stored
    // form, and only a real change marks the content modified.
    Q_INVOKABLE void setContinut(int pozitie, const QString &text);
    // A signature block text as typed: `prestator`, `beneficiar`, `beneficiar_functie`,
    // `semnatar` or `functie`.
    Q_INVOKABLE void setSemnatar(const QString &cheie, const QString &text);
    Q_INVOKABLE void _editeaza();
    Q_INVOKABLE void _salveaza();
    Q_INVOKABLE void _printeaza();
    Q_INVOKABLE void _exportaWord();
    // The PDF signed digitally with a certificate file or a token, asked for each time with its
    // password or PIN, written beside the plain PDF and opened.
    Q_INVOKABLE void _exportaPdfSemnat();
    // The signature menu: "semnatura" or "stampila"; nothing while the content is not loaded.
    Q_INVOKABLE void alegeSemnatura(const QString &valoare);
    // The back arrow: asks first when edits are not saved.
    Q_INVOKABLE void _inapoi();

Q_SIGNALS:
    void paginaChanged();
    void intrariChanged();
    void stareChanged();
    void continutIncarcat();
    void aplicareChanged();
    void imaginiChanged();

protected:
    DocumentPreviewState(Ports ports, const DocumentKind &kind, QObject *parent);

private:
    [[nodiscard]] std::optional<int> documentId() const;
    [[nodiscard]] DocumentSource sursa() const;
    QCoro::Task<> incarcaContinut();
    QCoro::Task<> incarcaImagini();
    QCoro::Task<> salveaza();
    QCoro::Task<> printeaza();
    QCoro::Task<> exportaWord();
    QCoro::Task<> exportaPdfSemnat();
    void setExporting(bool exporting);
    QCoro::Task<> inapoi();
    void modificare();

    Ports m_ports;
    const DocumentKind &m_kind;
    int m_pagina = -1;
    HandedRecord m_record;
    QJsonArray m_moduleAtasate;
    std::optional<QJsonObject> m_client;
    DocumentContent m_continut;
    SignatureImages m_imagini;
    DocumentFonts m_fonturi = DocumentFonts::none();
    bool m_loading = true;
    QString m_eroare;
    bool m_modEditare = false;
    bool m_salvat = false;
    bool m_modificat = false;
    bool m_saving = false;
    bool m_exporting = false;
};

class ContractPreviewScreenState : public DocumentPreviewState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ContractPreviewScreenState(QObject *parent = nullptr)
        : ContractPreviewScreenState(Ports::current(), parent)
    {}
    explicit ContractPreviewScreenState(Ports ports, QObject *parent = nullptr);
};

class ProcesVerbalPreviewScreenState : public DocumentPreviewState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ProcesVerbalPreviewScreenState(QObject *parent = nullptr)
        : ProcesVerbalPreviewScreenState(Ports::current(), parent)
    {}
    explicit ProcesVerbalPreviewScreenState(Ports ports, QObject *parent = nullptr);
};

class AdresaPreviewScreenState : public DocumentPreviewState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AdresaPreviewScreenState(QObject *parent = nullptr) : AdresaPreviewScreenState(Ports::current(), parent) {}
    explicit AdresaPreviewScreenState(Ports ports, QObject *parent = nullptr);
};
