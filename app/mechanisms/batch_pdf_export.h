#pragma once

#include "mechanisms/document_kind.h"
#include "shell/ports.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <memory>

// A register's "Exportă PDF-urile": the PDFs of the documents it lists, written into a folder
// the user picks, each under the name its preview's export gives it. The documents' content,
// modules and client come from the backend one after the other on the window's thread while
// their PDFs are laid out and written on the worker threads, every core busy; the window keeps
// drawing the progress. A cancel lets the PDFs under way finish in memory but writes none of
// them: each file is written beside its name and renamed whole, so none is ever half there.
class BatchPdfExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A register's exportPdf")
    Q_PROPERTY(bool activ READ activ NOTIFY progresChanged)
    Q_PROPERTY(int gata READ gata NOTIFY progresChanged)
    Q_PROPERTY(int total READ total NOTIFY progresChanged)
    Q_PROPERTY(QString text READ text NOTIFY progresChanged)

public:
    BatchPdfExport(Ports ports, const DocumentKind &kind, QObject *parent = nullptr);

    [[nodiscard]] bool activ() const { return m_activ; }
    // The documents settled so far, written or failed.
    [[nodiscard]] int gata() const { return m_gata; }
    [[nodiscard]] int total() const { return m_total; }
    // "PDF 3 din 50".
    [[nodiscard]] QString text() const;

    // Asks for the folder, then exports the documents in their order; nothing while an export
    // is under way or when the list is empty.
    void porneste(QList<DocumentRecord> documente);
    // Stops the export: no PDF is written from now on.
    Q_INVOKABLE void anuleaza();

Q_SIGNALS:
    void progresChanged();
    // The export ended (done, cancelled or failed) and its message was shown.
    void terminat();

private:
    QCoro::Task<> exporta(QList<DocumentRecord> documente);
    void seteazaProgres(bool activ, int gata, int total);

    Ports m_ports;
    const DocumentKind &m_kind;
    bool m_activ = false;
    int m_gata = 0;
    int m_total = 0;
    std::shared_ptr<std::atomic_bool> m_anulat = std::make_shared<std::atomic_bool>(false);
};
