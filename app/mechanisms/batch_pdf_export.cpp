/*
 * Writes the PDFs of a list of document records into a folder the user picks. porneste turns away
 * a second start or an empty list, then exporta asks for the folder, fetches the clients and
 * signature images once, and walks the records in order: each record's content and modules are
 * fetched on the calling thread, while scrieOffThread lays out and writes the PDF on a worker
 * thread. m_anulat is a shared atomic flag read by the loop and by every worker, and each export
 * gets a fresh one. Progress goes through seteazaProgres. terminat follows the closing message or
 * a failed shared fetch.
 */
#include "mechanisms/batch_pdf_export.h"

#include "platform/document_exports.h"
#include "services/contracte_service.h"
#include "services/endpoint.h"
#include "services/worker_thread.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace {

// What became of one document: the file written, or why none was.
struct Exportat {
    QString fisier;
    QString eroare;
};

// Laid out and written on a worker thread, from copies; a cancel that comes before the write
// leaves the file unwritten, and the write itself puts the file there whole or not at all.
QFuture<Exportat> scrieOffThread(const DesktopPlatform &platform, std::shared_ptr<std::atomic_bool> anulat,
                                 QString cale, DocumentSource source, DocumentContent content, SignatureImages images,
                                 DocumentFonts fonts)
{
    // The platform is captured by reference; everything else is moved into the lambda, so the
    // worker owns its own copies.
    return startOnWorkerThread<Exportat>([&platform, anulat = std::move(anulat), cale = std::move(cale),
                                          source = std::move(source), content = std::move(content),
                                          images = std::move(images), fonts = std::move(fonts)]() -> Exportat {
        // A cancel is checked again after rendering, which can take long. A cancelled result has
        // neither a file nor an error, so incheie counts it as settled but neither written nor
        // failed.
        if (*anulat)
            return {};
        try {
            const QByteArray pdf = DocumentExports::renderPdf(source, content, images, fonts);
            if (*anulat)
                return {};
            platform.system().writeFile(cale, pdf);
            return {cale, {}};
        } catch (const AppError &error) {
            // The error names the file it was meant for, as "name.pdf: reason", so the closing
            // warning says which document failed.
            return {{}, QStringLiteral("%1: %2").arg(QFileInfo(cale).fileName(), error.text())};
        }
    });
}

// The single export's name, made distinct within one export: two documents with the same
// number would otherwise overwrite each other.
QString numeUnic(const QString &nume, QSet<QString> &folosite)
{
    // Example: with "C-12.pdf" already taken, the base is "C-12" and the suffix "pdf", so the next
    // try is "C-12_2.pdf", then "C-12_3.pdf". The chosen name is recorded in `folosite` before it
    // is returned.
    QString candidat = nume;
    const QString baza = QFileInfo(nume).completeBaseName();
    const QString extensie = QFileInfo(nume).suffix();
    for (int i = 2; folosite.contains(candidat); ++i)
        candidat = QStringLiteral("%1_%2.%3").arg(baza).arg(i).arg(extensie);
    folosite.insert(candidat);
    return candidat;
}

} // namespace

BatchPdfExport::BatchPdfExport(Ports ports, const DocumentKind &kind, QObject *parent)
    : QObject(parent), m_ports(ports), m_kind(kind)
{}

QString BatchPdfExport::text() const
{
    return QStringLiteral("Se exportă PDF-urile: %1 din %2").arg(m_gata).arg(m_total);
}

void BatchPdfExport::seteazaProgres(bool activ, int gata, int total)
{
    m_activ = activ;
    m_gata = gata;
    m_total = total;
    Q_EMIT progresChanged();
}

void BatchPdfExport::porneste(QList<DocumentRecord> documente)
{
    // m_activ is already true while the folder dialog is open, so a second press returns here.
    if (m_activ)
        return;
    if (documente.isEmpty()) {
        m_ports.messenger->show(QStringLiteral("Niciun document de exportat"), MessageKind::Info);
        return;
    }
    exporta(std::move(documente));
}

void BatchPdfExport::anuleaza()
{
    *m_anulat = true;
}

QCoro::Task<> BatchPdfExport::exporta(QList<DocumentRecord> documente)
{
    // The object can be destroyed while the coroutine waits, so every resumption checks the guard
    // before touching members.
    QPointer<BatchPdfExport> guard(this);
    // Taken before the dialog: a second press meanwhile starts nothing. The progress shows once
    // there is a folder.
    seteazaProgres(true, 0, 0);
    const std::optional<QUrl> ales =
        co_await m_ports.dialogs->chooseFolder(QStringLiteral("Alegeți dosarul pentru PDF-uri"));
    if (!guard)
        co_return;
    if (!ales) {
        seteazaProgres(false, 0, 0);
        co_return;
    }
    // A URL that is not a local file is used as its text.
    const QString dosar = ales->isLocalFile() ? ales->toLocalFile() : ales->toString();
    seteazaProgres(true, 0, int(documente.size()));
    // The local copy keeps this export's flag alive for the workers even if m_anulat is later
    // replaced or the object is destroyed.
    m_anulat = std::make_shared<std::atomic_bool>(false);
    const std::shared_ptr<std::atomic_bool> anulat = m_anulat;
    const DesktopPlatform &platform = m_ports.platform();
    // Kept in locals so that the loop below does not reach them through `this` after a suspension.
    const DocumentKind &kind = m_kind;

    // What every document shares: the clients, the signature images and the fonts.
    QList<Client> clienti;
    SignatureImages imagini;
    try {
        // All three tasks are created before any is awaited, so their requests are under way
        // together.
        QCoro::Task<QList<Client>> cerereClienti = ContracteService::getClienti();
        QCoro::Task<std::optional<QByteArray>> semnatura = ContracteService::getSemnatura();
        QCoro::Task<std::optional<QByteArray>> stampila = ContracteService::getStampila();
        clienti = co_await std::move(cerereClienti);
        // A missing signature or stamp becomes empty bytes rather than an error.
        imagini.semnatura = (co_await std::move(semnatura)).value_or(QByteArray());
        imagini.stampila = (co_await std::move(stampila)).value_or(QByteArray());
    } catch (const AppError &error) {
        if (guard) {
            seteazaProgres(false, 0, 0);
            m_ports.messenger->show(errorText(error.text()), MessageKind::Error);
            Q_EMIT terminat();
        }
        co_return;
    }
    // The fonts are loaded once, and each worker gets its own copy.
    const DocumentFonts fonturi = DocumentFonts::load();

    int gata = 0;
    int scrise = 0;
    QStringList erori;
    // Runs once for each document, whatever its outcome, so gata reaches the number of documents
    // taken. Progress is shown against m_total, the count set once the folder was chosen.
    const auto incheie = [&](const Exportat &rezultat) {
        ++gata;
        if (!rezultat.fisier.isEmpty())
            ++scrise;
        else if (!rezultat.eroare.isEmpty())
            erori << rezultat.eroare;
        if (guard)
            seteazaProgres(true, gata, m_total);
    };
    // Enough PDFs queued to keep every worker busy while the next document is fetched.
    const qsizetype inLucruMaxim = std::max(2, QThreadPool::globalInstance()->maxThreadCount() * 2);
    QList<QFuture<Exportat>> inLucru;
    QSet<QString> nume;
    for (const DocumentRecord &record : std::as_const(documente)) {
        if (*anulat)
            break;
        // A record without an id has never been saved.
        const std::optional<int> id = std::visit([](const auto &r) { return r.id; }, record);
        const std::optional<int> clientId = kind.detail.clientId(record);
        std::optional<Client> client;
        // Without a client id, or with no matching client, the source is built without one. If
        // several clients match, the last one wins.
        for (const Client &candidat : std::as_const(clienti)) {
            if (clientId && candidat.id == *clientId)
                client = candidat;
        }
        DocumentSource sursa = std::visit([&client](const auto &r) { return DocumentSource(r, client); }, record);
        // The name is reserved even for a record that then fails, so a later document never takes
        // the name a failed one was given.
        const QString cale = QDir(dosar).filePath(numeUnic(sursa.exportFileName(QStringLiteral("pdf")), nume));
        if (!id) {
            incheie({{}, QStringLiteral("%1: Documentul nu a fost încă salvat").arg(QFileInfo(cale).fileName())});
            continue;
        }
        std::optional<ContentLoad> incarcat;
        QString eroare;
        try {
            // Content and modules are asked for together.
            QCoro::Task<Envelope> cerereContinut = kind.continut(*id);
            QCoro::Task<Envelope> cerereModule = kind.module(*id);
            const Envelope continut = co_await std::move(cerereContinut);
            const Envelope module = co_await std::move(cerereModule);
            // As in the preview: only an answer that says nothing was saved lets the modules
            // make the content.
            if (!continut.success())
                eroare = continut.messageOr(QStringLiteral("Conținutul nu a putut fi încărcat"));
            else if (!module.success())
                eroare = module.messageOr(QStringLiteral("Modulele nu au putut fi încărcate"));
            else
                incarcat = sursa.loadContent(Endpoint::content(continut), module.data().toArray());
        } catch (const AppError &error) {
            eroare = error.text();
        }
        // No content means no worker: the failure is settled here, with the file name in front of
        // the reason.
        if (!incarcat) {
            incheie({{}, QStringLiteral("%1: %2").arg(QFileInfo(cale).fileName(), eroare)});
            continue;
        }
        inLucru.append(scrieOffThread(platform, anulat, cale, std::move(sursa), incarcat->content, imagini, fonturi));
        // The oldest future is awaited first, so results settle in the order they were submitted,
        // even when a later one finishes sooner.
        while (inLucru.size() >= inLucruMaxim) {
            QFuture<Exportat> primul = inLucru.takeFirst();
            incheie(co_await primul);
        }
    }
    // After a cancel the loop stops taking documents, but the pending futures are still awaited.
    // Their workers return without writing.
    while (!inLucru.isEmpty()) {
        QFuture<Exportat> primul = inLucru.takeFirst();
        incheie(co_await primul);
    }
    if (!guard)
        co_return;

    // Progress turns off, but the final counts stay readable.
    seteazaProgres(false, gata, m_total);
    const QString pdfuri =
        scrise == 1 ? QStringLiteral("1 PDF exportat") : QStringLiteral("%1 PDF-uri exportate").arg(scrise);
    // A cancel takes precedence over errors. When there are errors, only the first one is quoted,
    // next to the count of failures.
    if (*anulat)
        m_ports.messenger->show(QStringLiteral("Export anulat: %1 din %2").arg(pdfuri).arg(m_total), MessageKind::Info);
    else if (!erori.isEmpty())
        m_ports.messenger->show(
            QStringLiteral("%1, %2 cu erori: %3").arg(pdfuri).arg(erori.size()).arg(erori.constFirst()),
            MessageKind::Warning);
    else
        m_ports.messenger->show(QStringLiteral("%1 în %2").arg(pdfuri, QDir::toNativeSeparators(dosar)),
                                MessageKind::Success);
    Q_EMIT terminat();
}
