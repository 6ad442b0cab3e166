/*
 * Runs a document's preview screen for all three kinds. It reads the handed record and loads the
 * saved content (or lets the attached modules build it), together with the signature and stamp
 * images and the fonts. The user can edit sections and signatories, save the content and then the
 * record's status, and export a PDF, a Word file or a digitally signed PDF on a worker thread.
 * `_incarca` must run first: it sets the initial signatories and starts the image and content
 * loads. `m_loading`, `m_eroare`, `m_modEditare`, `m_saving` and `m_exporting` gate the actions,
 * and the member coroutines check a QPointer guard after awaiting before they touch the object.
 */
#include "mechanisms/document_preview.h"

#include "models/edited_text.h"
#include "platform/document_exports.h"
#include "platform/file_picker_helper.h"
#include "screens/document_kinds.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/endpoint.h"
#include "services/session_stores.h"
#include "services/worker_thread.h"

#include <QFileInfo>

namespace {

// No bytes give an empty string rather than a bare data-URL prefix.
QString dataUrl(const QByteArray &imagine)
{
    if (imagine.isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(imagine.toBase64());
}

// The record update once the content is stored; whether it went through.
QCoro::Task<bool> actualizeazaRecordul(const DocumentKind &kind, DocumentRecord record, bool aplicaSemnatura)
{
    // A thrown AppError counts as not updated, just like a refused answer, so the caller only has
    // to choose between two messages.
    try {
        const Envelope answer = co_await kind.actualizeaza(std::move(record), aplicaSemnatura);
        co_return answer.success();
    } catch (const AppError &) {
        co_return false;
    }
}

// A screen closed while its content was being saved still gives the record its new status.
QCoro::Task<> actualizeazaDupaInchidere(const DocumentKind &kind, DocumentRecord record, bool aplicaSemnatura)
{
    // The outcome is dropped: with the screen gone, no one is told.
    co_await actualizeazaRecordul(kind, std::move(record), aplicaSemnatura);
}

} // namespace

DocumentPreviewState::DocumentPreviewState(Ports ports, const DocumentKind &kind, QObject *parent)
    : QObject(parent), m_ports(ports), m_kind(kind), m_record(kind)
{}

ContractPreviewScreenState::ContractPreviewScreenState(Ports ports, QObject *parent)
    : DocumentPreviewState(ports, DocumentKinds::contract(), parent)
{}

ProcesVerbalPreviewScreenState::ProcesVerbalPreviewScreenState(Ports ports, QObject *parent)
    : DocumentPreviewState(ports, DocumentKinds::pv(), parent)
{}

AdresaPreviewScreenState::AdresaPreviewScreenState(Ports ports, QObject *parent)
    : DocumentPreviewState(ports, DocumentKinds::adresa(), parent)
{}

void DocumentPreviewState::setPagina(int pagina)
{
    if (m_pagina == pagina)
        return;
    m_pagina = pagina;
    Q_EMIT paginaChanged();
}

void DocumentPreviewState::setRecord(const QVariantMap &record)
{
    // A record that cannot be read does not fail here; its error surfaces when `sursa()` calls
    // `typed()`.
    m_record.set(record);
    Q_EMIT intrariChanged();
}

void DocumentPreviewState::setModuleAtasate(const QVariantList &module)
{
    m_moduleAtasate = QJsonArray::fromVariantList(module);
    Q_EMIT intrariChanged();
}

QVariant DocumentPreviewState::client() const
{
    return m_client ? QVariant(m_client->toVariantMap()) : QVariant();
}

void DocumentPreviewState::setClient(const QVariant &client)
{
    const QVariantMap map = client.toMap();
    // An empty map, or a value that is not a map, becomes no client.
    m_client = map.isEmpty() ? std::nullopt : std::optional(QJsonObject::fromVariantMap(map));
    Q_EMIT intrariChanged();
}

DocumentSource DocumentPreviewState::sursa() const
{
    // `typed()` throws the reader's AppError for an unreadable record. `antet`, `_incarca` and
    // `incarcaContinut` catch it, and the other callers are gated on an empty `m_eroare`, which
    // `_incarca` sets on that failure.
    std::optional<Client> client = m_client ? std::optional(Client::fromJson(*m_client)) : std::nullopt;
    return std::visit([&client](const auto &record) { return DocumentSource(record, std::move(client)); },
                      m_record.typed());
}

std::optional<int> DocumentPreviewState::documentId() const
{
    return m_record.id();
}

QVariantMap DocumentPreviewState::antet() const
{
    try {
        const DocumentSource source = sursa();
        // Letters get a recipient, number, date and subject block. Contracts and PVs get a title
        // and one number line: number "12" is shown as "NR: 12 din …" for a contract and as "Nr.
        // 12 din …" for a PV.
        if (source.kind() == DocumentType::Adresa) {
            return {{QStringLiteral("destinatar"), source.recipient()},
                    {QStringLiteral("numar"), QStringLiteral("Nr. ") + source.number()},
                    {QStringLiteral("data"), QStringLiteral("din ") + source.headingDate()},
                    {QStringLiteral("subiect"), source.heading()}};
        }
        const QString numar =
            source.kind() == DocumentType::Contract ? QStringLiteral("NR: %1 din %2") : QStringLiteral("Nr. %1 din %2");
        return {{QStringLiteral("titlu"), source.heading()},
                {QStringLiteral("numar"), numar.arg(source.number(), source.headingDate())}};
    } catch (const AppError &) {
        // An unreadable record gives an empty header instead of an exception reaching QML.
        return {};
    }
}

QString DocumentPreviewState::eticheta() const
{
    // Outside edit mode, or right after a save, it shows the saved label; in edit mode with
    // content not yet saved, it shows the draft label.
    return !m_modEditare || m_salvat ? QStringLiteral("Salvat") : QString::fromUtf8("Ciornă");
}

QVariantList DocumentPreviewState::sectiuni() const
{
    QVariantList sectiuni;
    for (const ContentSection &section : m_continut.sections)
        sectiuni.append(QVariantMap{{QStringLiteral("titlu"), ContentSectionText::title(section)},
                                    {QStringLiteral("continut"), ContentSectionText::body(section)}});
    return sectiuni;
}

QVariantMap DocumentPreviewState::semnatari() const
{
    const SignatureBlock &block = m_continut.semnatari;
    return {{QStringLiteral("prestator"), block.prestator},
            {QStringLiteral("beneficiar"), block.beneficiar},
            {QStringLiteral("beneficiar_functie"), block.beneficiarFunctie},
            {QStringLiteral("semnatar"), block.semnatar},
            {QStringLiteral("functie"), block.functie}};
}

QString DocumentPreviewState::semnaturaUrl() const
{
    return dataUrl(m_imagini.semnatura);
}

QString DocumentPreviewState::stampilaUrl() const
{
    return dataUrl(m_imagini.stampila);
}

void DocumentPreviewState::_incarca()
{
    // Reading the initial signatories is the first use of the typed record; if it fails, the page
    // stops with the error and requests neither images nor content.
    try {
        m_continut.semnatari = sursa().initialSignatures();
    } catch (const AppError &error) {
        m_eroare = error.text();
        m_loading = false;
        Q_EMIT stareChanged();
        return;
    }
    // Published now, so the initial signatories and their flags show before the content request
    // answers.
    Q_EMIT continutIncarcat();
    Q_EMIT aplicareChanged();
    m_fonturi = DocumentFonts::load();
    // Both coroutines start at once and run until their first await, so the images and the content
    // load side by side.
    incarcaImagini();
    incarcaContinut();
}

void DocumentPreviewState::_reincarcaContinut()
{
    // Only a finished load that failed can be retried; a load in flight or a loaded page is left
    // alone.
    if (m_loading || m_eroare.isEmpty())
        return;
    m_eroare.clear();
    m_loading = true;
    Q_EMIT stareChanged();
    incarcaContinut();
}

QCoro::Task<> DocumentPreviewState::incarcaContinut()
{
    const std::optional<int> id = documentId();
    QPointer<DocumentPreviewState> guard(this);
    // Without an id the answer is a failure, so a document that was never saved shows an error
    // instead of content built from modules.
    Envelope answer = Envelope::failure(QString::fromUtf8("Documentul nu a fost încă salvat"));
    if (id)
        answer = co_await m_kind.continut(*id);
    if (!guard)
        co_return;
    // Loading ends on either branch, so `_reincarcaContinut` can retry after a failure.
    m_loading = false;
    // Only an answer that says there is no saved content lets the modules make it: after a
    // refusal, a save would overwrite the real content.
    if (!answer.success()) {
        m_eroare = answer.messageOr(QString::fromUtf8("Conținutul nu a putut fi încărcat"));
        Q_EMIT stareChanged();
        co_return;
    }
    try {
        // `fromSaved` chooses the mode: saved content opens read-only and marked saved, while
        // content built from the modules opens straight in edit mode as a draft. Clearing
        // `m_modificat` keeps `inapoi` from asking.
        const ContentLoad load = sursa().loadContent(Endpoint::content(answer), m_moduleAtasate);
        m_continut = load.content;
        m_salvat = load.fromSaved;
        m_modEditare = !load.fromSaved;
        m_modificat = false;
    } catch (const AppError &error) {
        // Content that cannot be read sets the error, which blocks saving, editing and exports.
        m_eroare = error.text();
    }
    Q_EMIT continutIncarcat();
    Q_EMIT aplicareChanged();
    Q_EMIT stareChanged();
}

QCoro::Task<> DocumentPreviewState::incarcaImagini()
{
    QPointer<DocumentPreviewState> guard(this);
    // Both requests are in flight before the first await; any AppError clears both images, not
    // just the one that failed.
    QCoro::Task<std::optional<QByteArray>> semnatura = ContracteService::getSemnatura();
    QCoro::Task<std::optional<QByteArray>> stampila = ContracteService::getStampila();
    std::optional<QByteArray> primita;
    std::optional<QByteArray> primitaStampila;
    try {
        primita = co_await std::move(semnatura);
        primitaStampila = co_await std::move(stampila);
    } catch (const AppError &) {
        // Without images the page shows the blank space for a hand signature.
        primita.reset();
        primitaStampila.reset();
    }
    if (!guard)
        co_return;
    // No stored image becomes empty bytes, which `dataUrl` and `alegeSemnatura` treat as missing.
    m_imagini.semnatura = primita.value_or(QByteArray());
    m_imagini.stampila = primitaStampila.value_or(QByteArray());
    Q_EMIT imaginiChanged();
}

void DocumentPreviewState::setContinut(int pozitie, const QString &text)
{
    // Positions outside the list, such as -1 or `sections.size()`, are ignored.
    if (pozitie < 0 || pozitie >= m_continut.sections.size())
        return;
    ContentSection &section = m_continut.sections[pozitie];
    // The field reports its normalised copy of the text, also when it merely shows it: only
    // what the user changed is taken from it.
    const QString stored = ContentSectionText::body(section);
    const QString merged = EditedText::merge(stored, text);
    if (merged == stored)
        return;
    // Only the section's body is replaced; its title stays as it was.
    section.insert(QStringLiteral("continut"), merged);
    modificare();
}

void DocumentPreviewState::setSemnatar(const QString &cheie, const QString &text)
{
    SignatureBlock &block = m_continut.semnatari;
    // The keys are those that `semnatari()` exposes; an unknown key gives null and is ignored.
    QString *camp = cheie == QStringLiteral("prestator")            ? &block.prestator
                    : cheie == QStringLiteral("beneficiar")         ? &block.beneficiar
                    : cheie == QStringLiteral("beneficiar_functie") ? &block.beneficiarFunctie
                    : cheie == QStringLiteral("semnatar")           ? &block.semnatar
                    : cheie == QStringLiteral("functie")            ? &block.functie
                                                                    : nullptr;
    if (!camp || *camp == text)
        return;
    *camp = text;
    modificare();
}

void DocumentPreviewState::modificare()
{
    // Only the first change marks the content modified and unsaved; later ones would emit the same
    // state again.
    if (m_modificat)
        return;
    m_modificat = true;
    m_salvat = false;
    Q_EMIT stareChanged();
}

void DocumentPreviewState::_editeaza()
{
    // Edit mode can be entered only from a loaded, readable view that is not already editing.
    if (m_loading || !m_eroare.isEmpty() || m_modEditare)
        return;
    m_modEditare = true;
    m_salvat = false;
    Q_EMIT stareChanged();
}

void DocumentPreviewState::_salveaza()
{
    // Saving requires edit mode, and a second save while one is running is refused.
    if (m_saving || m_loading || !m_eroare.isEmpty() || !m_modEditare)
        return;
    salveaza();
}

QCoro::Task<> DocumentPreviewState::salveaza()
{
    const std::optional<int> id = documentId();
    // Without an id nothing is sent, and `m_saving` is never set.
    if (!id)
        co_return;
    QPointer<DocumentPreviewState> guard(this);
    m_saving = true;
    Q_EMIT stareChanged();
    // Copies: the record update below may outlive the screen.
    const DocumentKind &kind = m_kind;
    const DocumentRecord record = m_record.typed();
    // The signature flag is taken as it stands now; a flip made during the request does not reach
    // this status update.
    const bool aplicaSemnatura = m_continut.semnatari.aplicaSemnatura;
    const DocumentType tipDocument = sursa().kind();
    const Envelope answer = co_await kind.salveazaContinut(*id, m_continut.toJson(tipDocument));
    // If the screen is gone but the content was stored, the status update is still sent; nothing
    // is shown.
    if (!guard) {
        if (answer.success())
            actualizeazaDupaInchidere(kind, record, aplicaSemnatura);
        co_return;
    }
    if (answer.success()) {
        // The page returns to the saved, read-only state before the status update is awaited, so a
        // failed update only adds a warning to stored content.
        m_modificat = false;
        m_salvat = true;
        m_modEditare = false;
        Q_EMIT stareChanged();
        const bool actualizat = co_await actualizeazaRecordul(kind, record, aplicaSemnatura);
        if (!guard)
            co_return;
        if (actualizat)
            m_ports.messenger->show(QString::fromUtf8("Conținut salvat"), MessageKind::Success);
        else
            m_ports.messenger->show(QString::fromUtf8("Conținut salvat; statusul documentului nu a fost actualizat"),
                                    MessageKind::Warning);
    } else {
        // If the content was not stored, edit mode and the modified flag stay, so the user can
        // save again.
        m_ports.messenger->show(answer.messageOr(QString::fromUtf8("Eroare la salvare")), MessageKind::Error);
    }
    // Reached on both branches while the screen lives; the early returns after a lost guard skip
    // it because the object is gone.
    m_saving = false;
    Q_EMIT stareChanged();
}

void DocumentPreviewState::_printeaza()
{
    // Printing is refused while loading, after a load error and during any export, including the
    // time the signing dialogs are open.
    if (m_loading || !m_eroare.isEmpty() || m_exporting)
        return;
    printeaza();
}

void DocumentPreviewState::setExporting(bool exporting)
{
    // No equality check: every call emits.
    m_exporting = exporting;
    Q_EMIT stareChanged();
}

namespace {

// What an export wrote, or why it could not.
struct ExportResult {
    QString written;
    QString error;
};

template<typename Write>
ExportResult runExport(const Write &write)
{
    // An AppError becomes its text with nothing written; callers detect failure by the empty
    // `written`.
    try {
        return {write(), {}};
    } catch (const AppError &error) {
        return {{}, error.text()};
    }
}

// The exports work on copies of what they write, and their files are committed whole.
QFuture<ExportResult> writePdfOffThread(const DesktopPlatform &platform, DocumentSource source, DocumentContent content,
                                        SignatureImages images, DocumentFonts fonts)
{
    // Source, content, images and fonts are moved into the task, so the worker uses its own
    // copies; only the platform is referenced.
    return startOnWorkerThread<ExportResult>([&platform, source = std::move(source), content = std::move(content),
                                              images = std::move(images), fonts = std::move(fonts)] {
        return runExport([&] { return DocumentExports::writePdf(platform, source, content, images, fonts); });
    });
}

QFuture<ExportResult> writeWordOffThread(const DesktopPlatform &platform, DocumentSource source,
                                         ContentSections sections)
{
    // The Word export receives only the sections, without signatories, images or fonts.
    return startOnWorkerThread<ExportResult>([&platform, source = std::move(source), sections = std::move(sections)] {
        return runExport([&] { return DocumentExports::writeWord(platform, source, sections); });
    });
}

// What a signed export wrote, or why it could not.
struct SignedResult {
    SignedExport written;
    QString error;
};

QFuture<SignedResult> writeSignedPdfOffThread(const DesktopPlatform &platform, DocumentSource source,
                                              DocumentContent content, SignatureImages images, DocumentFonts fonts,
                                              SigningChoice choice)
{
    return startOnWorkerThread<SignedResult>([&platform, source = std::move(source), content = std::move(content),
                                              images = std::move(images), fonts = std::move(fonts),
                                              choice = std::move(choice)] {
        try {
            // Same shape as `runExport`, but the result also carries the signer's name with the
            // path.
            return SignedResult{DocumentExports::writeSignedPdf(platform, source, content, images, fonts, choice), {}};
        } catch (const AppError &error) {
            return SignedResult{{}, error.text()};
        }
    });
}

// The preferences the signing dialogs fill in once: the token's module and the time-stamp
// authority. The password and the PIN are never kept.
const QString kModulPreferinta = QStringLiteral("semnare/modul_pkcs11");
const QString kMarcarePreferinta = QStringLiteral("semnare/marcare_temporala");
const QStringList kCertificatExtensii{QStringLiteral("p12"), QStringLiteral("pfx")};

DraftField marcareTemporala()
{
    // Prefilled with the last stored time-stamp service, or empty if none was stored.
    DraftField field =
        DraftField::text(QStringLiteral("marcare"), QString::fromUtf8("Serviciu de marcare temporală (opțional)"),
                         AuthService::preferences().read(kMarcarePreferinta).value_or(QString()));
    field.hint = QStringLiteral("https://…");
    return field;
}

DraftField parola(const QString &label)
{
    // The secret field always starts empty.
    return {.key = QStringLiteral("parola"), .kind = DraftField::Kind::Password, .label = label, .value = QString()};
}

// The key the user signs with: a certificate file and its password, or a token's module and
// its PIN; nothing when any of the dialogs was cancelled.
QCoro::Task<std::optional<SigningChoice>> alegeCheia(Dialogs &dialogs)
{
    const ActionChoice sursa{
        .title = QStringLiteral("PDF semnat digital"),
        .icon = QStringLiteral("verified"),
        .text = QString::fromUtf8("Cu ce semnați documentul?"),
        .actions = {{QString::fromUtf8("Certificat din fișier (.p12, .pfx)"), QStringLiteral("file"),
                     ActionChoice::Action::Style::Filled},
                    {QStringLiteral("Token PKCS#11"), QStringLiteral("key"), ActionChoice::Action::Style::Outlined},
                    {QString::fromUtf8("Anulează"), QString(), ActionChoice::Action::Style::Text}},
    };
    const std::optional<int> ales = co_await dialogs.chooseAction(sursa);
    // Index 2 is the cancel action; it, and a dismissed dialog, give nothing.
    if (!ales || *ales > 1)
        co_return std::nullopt;
    SigningChoice choice;
    DialogDraft draft{.icon = QStringLiteral("key"), .submitText = QString::fromUtf8("Semnează")};
    // Index 0 is the certificate file; `source` keeps SigningChoice's default, and only the token
    // branch sets it.
    if (*ales == 0) {
        const QList<QUrl> fisiere = co_await dialogs.chooseFileToOpen(
            QStringLiteral("Alegeți certificatul de semnare"), FilePickerHelper::nameFilters(kCertificatExtensii));
        // Closing the file picker without a choice cancels the whole signing.
        if (fisiere.isEmpty())
            co_return std::nullopt;
        choice.path = fisiere.constFirst().toLocalFile();
        draft.title = QStringLiteral("Parola certificatului");
        draft.fields = {parola(QStringLiteral("Parola pentru %1").arg(QFileInfo(choice.path).fileName())),
                        marcareTemporala()};
    } else {
        choice.source = SigningChoice::Source::Pkcs11Token;
        draft.title = QStringLiteral("Token PKCS#11");
        draft.fields = {parola(QStringLiteral("PIN-ul tokenului")),
                        DraftField::text(QStringLiteral("modul"), QStringLiteral("Modulul PKCS#11 al tokenului"),
                                         AuthService::preferences().read(kModulPreferinta).value_or(QString())),
                        marcareTemporala()};
        // Index 1 is the module field of the token draft.
        draft.fields[1].hint = QStringLiteral("/usr/lib/…/opensc-pkcs11.so");
        // Only the module is checked; the PIN is passed on as typed, even when it is empty.
        draft.check = [](const QVariantMap &values) {
            QVariantMap errors;
            if (values.value(QStringLiteral("modul")).toString().trimmed().isEmpty())
                errors.insert(QStringLiteral("modul"), QString::fromUtf8("Alegeți modulul PKCS#11 al tokenului"));
            return errors;
        };
    }
    const std::optional<QVariantMap> values = co_await dialogs.editDraft(std::move(draft));
    if (!values)
        co_return std::nullopt;
    // The password or PIN is handed to the signer as UTF-8 bytes.
    choice.secret = values->value(QStringLiteral("parola")).toString().toUtf8();
    choice.timeStampUrl = values->value(QStringLiteral("marcare")).toString().trimmed();
    PreferenceStore &preferences = AuthService::preferences();
    // The time-stamp service is stored even when empty, so clearing it clears the preference; the
    // module is stored only for tokens, and the certificate path and the secret are never stored.
    preferences.write(kMarcarePreferinta, choice.timeStampUrl);
    if (choice.source == SigningChoice::Source::Pkcs11Token) {
        choice.path = values->value(QStringLiteral("modul")).toString().trimmed();
        preferences.write(kModulPreferinta, choice.path);
    }
    co_return choice;
}

} // namespace

// Both exports run off the window's thread: a screen left meanwhile neither stops them nor
// sees their answer.
QCoro::Task<> DocumentPreviewState::printeaza()
{
    QPointer<DocumentPreviewState> guard(this);
    const DesktopPlatform &platform = m_ports.platform();
    setExporting(true);
    // The source and content are taken as they are now; edits made during the export do not reach
    // this PDF.
    QFuture<ExportResult> writing = writePdfOffThread(platform, sursa(), m_continut, m_imagini, m_fonturi);
    const ExportResult pdf = co_await writing;
    // Whether a viewer opened is not something the user can act on here; the viewer is never
    // waited for.
    if (!pdf.written.isEmpty())
        (void)platform.openWithDefault(pdf.written);
    // The viewer opens even when the screen has closed; only the flag and the message need the
    // object.
    if (!guard)
        co_return;
    setExporting(false);
    if (pdf.written.isEmpty())
        m_ports.messenger->show(QString::fromUtf8("Eroare print: ") + pdf.error, MessageKind::Error);
    else
        m_ports.messenger->show(QString::fromUtf8("PDF deschis — folosiți Cmd+P pentru print"), MessageKind::Success);
}

void DocumentPreviewState::_exportaWord()
{
    if (m_loading || !m_eroare.isEmpty() || m_exporting)
        return;
    exportaWord();
}

QCoro::Task<> DocumentPreviewState::exportaWord()
{
    QPointer<DocumentPreviewState> guard(this);
    const DesktopPlatform &platform = m_ports.platform();
    setExporting(true);
    // Same flow as printing, but no viewer is opened; the message shows where the file went.
    QFuture<ExportResult> writing = writeWordOffThread(platform, sursa(), m_continut.sections);
    const ExportResult word = co_await writing;
    if (!guard)
        co_return;
    setExporting(false);
    if (word.written.isEmpty())
        m_ports.messenger->show(QStringLiteral("Eroare Word: ") + word.error, MessageKind::Error);
    else
        m_ports.messenger->show(QStringLiteral("Word salvat pe Desktop: ") + word.written, MessageKind::Success);
}

void DocumentPreviewState::_exportaPdfSemnat()
{
    if (m_loading || !m_eroare.isEmpty() || m_exporting)
        return;
    exportaPdfSemnat();
}

QCoro::Task<> DocumentPreviewState::exportaPdfSemnat()
{
    QPointer<DocumentPreviewState> guard(this);
    const DesktopPlatform &platform = m_ports.platform();
    // Nothing else is exported while the dialogs are open: what is signed is what is on screen
    // when the key is given.
    setExporting(true);
    // The dialogs are awaited first, and the guard is checked before the key is used.
    std::optional<SigningChoice> choice = co_await alegeCheia(*m_ports.dialogs);
    if (!guard)
        co_return;
    if (!choice) {
        // Cancelled dialogs release the export flag without any message.
        setExporting(false);
        co_return;
    }
    QFuture<SignedResult> writing =
        writeSignedPdfOffThread(platform, sursa(), m_continut, m_imagini, m_fonturi, *std::move(choice));
    const SignedResult pdf = co_await writing;
    // As with printing, the signed PDF opens even if the screen has meanwhile closed.
    if (!pdf.written.path.isEmpty())
        (void)platform.openWithDefault(pdf.written.path);
    if (!guard)
        co_return;
    setExporting(false);
    if (pdf.written.path.isEmpty())
        m_ports.messenger->show(QString::fromUtf8("PDF-ul nu a fost semnat: ") + pdf.error, MessageKind::Error, 8000);
    else
        m_ports.messenger->show(QStringLiteral("PDF semnat digital de %1, salvat pe Desktop: %2")
                                    .arg(pdf.written.signer, QFileInfo(pdf.written.path).fileName()),
                                MessageKind::Success);
}

void DocumentPreviewState::alegeSemnatura(const QString &valoare)
{
    // The content on its way brings its own flags, which would replace a flip made meanwhile.
    if (m_loading || !m_eroare.isEmpty())
        return;
    SignatureBlock &block = m_continut.semnatari;
    if (valoare == QStringLiteral("semnatura")) {
        if (m_imagini.semnatura.isEmpty()) {
            m_ports.messenger->show(QString::fromUtf8("Încărcați semnătura din meniul principal (✏️)"),
                                    MessageKind::Warning);
            return;
        }
        // A flip does not call `modificare`, so it marks nothing modified or unsaved; it is sent
        // with the next content save.
        block.aplicaSemnatura = !block.aplicaSemnatura;
    } else if (valoare == QStringLiteral("stampila")) {
        if (m_imagini.stampila.isEmpty()) {
            m_ports.messenger->show(QString::fromUtf8("Încărcați ștampila din meniul principal (✏️)"),
                                    MessageKind::Warning);
            return;
        }
        block.aplicaStampila = !block.aplicaStampila;
    } else {
        // An unknown value changes nothing and emits nothing.
        return;
    }
    Q_EMIT aplicareChanged();
}

void DocumentPreviewState::_inapoi()
{
    inapoi();
}

QCoro::Task<> DocumentPreviewState::inapoi()
{
    QPointer<DocumentPreviewState> guard(this);
    // The confirmation is asked only when there are unsaved edits; a true answer means discard and
    // leave.
    if (m_modificat) {
        const bool renunt = co_await m_ports.dialogs->confirm(
            QString::fromUtf8("Modificări nesalvate"), QString::fromUtf8("Renunțați la modificările nesalvate?"),
            QString::fromUtf8("Rămân"), QString::fromUtf8("Renunț"), true);
        if (!guard || !renunt)
            co_return;
    }
    // Closes with no result, unlike the form's true after a save.
    m_ports.navigator->pop(m_pagina, QVariant());
}
