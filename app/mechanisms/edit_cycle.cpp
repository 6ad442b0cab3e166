/*
 * Runs the cycle of editing a stored file in an outside word processor: the file is downloaded,
 * written to a temporary copy beside a record holding the copy's baseline fingerprint, opened in
 * Word, LibreOffice or the default program, and watched by an EditSession whose dialog uploads the
 * copy once it differs from that baseline. A process-wide table keyed by kind and id admits one
 * cycle per item; OpenCycle holds the entry for the life of the coroutine and registers the
 * session once its dialog exists, so a repeated request only brings that dialog forward.
 * recoverLeftCopies runs once per subscriber per process and offers recorded copies that still
 * differ from their baseline, to discard, reopen or upload.
 */
#include "mechanisms/edit_cycle.h"

#include "mechanisms/list_screen_state.h"
#include "models/app_error.h"
#include "services/auth_service.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Braced lists cannot be built inside coroutines with g++ 12, so the dialogs are built here.
ActionChoice wordLipsa(const EditCycleKind &kind)
{
    using Style = ActionChoice::Action::Style;
    // The order of the actions is the one WordLipsaAnswer numbers; the text is HTML-escaped first
    // and only then gets its line breaks as <br>, so the breaks survive the escaping.
    return {.title = kind.wordLipsaTitlu,
            .icon = QStringLiteral("warning"),
            .iconColor = QStringLiteral("orange"),
            .text = kind.wordLipsaText.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")),
            .width = 460,
            .actions = {{QStringLiteral("Anulează")},
                        {QStringLiteral("Default app")},
                        {QStringLiteral("LibreOffice")},
                        {QStringLiteral("Instalează Word"), QStringLiteral("store"), Style::Filled}}};
}
// The values are the indices of wordLipsa's actions, which is how run reads the answer; reordering
// either side alone changes what each button does.
enum WordLipsaAnswer { Anuleaza, Implicit, LibreOffice, InstaleazaWord };

ActionChoice intrebareInchidere()
{
    using Style = ActionChoice::Action::Style;
    return {.title = QStringLiteral("Modificări neîncărcate"),
            .icon = QStringLiteral("warning"),
            .iconColor = QStringLiteral("orange"),
            .text = QStringLiteral("Modificările din fișier nu au fost încărcate. Închideți oricum?"),
            .actions = {{QStringLiteral("Încarcă acum"), QStringLiteral("upload"), Style::Filled},
                        {QStringLiteral("Închide fără încărcare")}}};
}
// Indices of intrebareInchidere's actions, in the same order.
enum InchidereAnswer { IncarcaAcum, InchideFaraIncarcare };

// Deleting a copy the word processor still has open loses whatever the user saves there next.
ActionChoice intrebareCopieDeschisa()
{
    using Style = ActionChoice::Action::Style;
    return {.title = QStringLiteral("Fișierul este încă deschis"),
            .icon = QStringLiteral("warning"),
            .iconColor = QStringLiteral("orange"),
            .text = QStringLiteral("Editorul are încă deschisă copia fișierului. Dacă o ștergeți acum, ce "
                                   "salvați după aceea în editor nu mai ajunge în aplicație."),
            .actions = {{QStringLiteral("Anulează")},
                        {QStringLiteral("Șterge copia")},
                        {QStringLiteral("Păstrează copia"), QString(), Style::Filled}}};
}
// Indices of intrebareCopieDeschisa's actions; the first one, Anulează, leaves the session open.
enum CopieDeschisaAnswer { RamaneDeschis, StergeCopia, PastreazaCopia };

// The file's heading and the path are escaped together with the rest of the text, so any markup in
// them is shown literally.
ActionChoice intrebareCopieRamasa(const EditCopyRecord &record, const QString &path)
{
    using Style = ActionChoice::Action::Style;
    const QString text =
        QStringLiteral("O copie a fișierului „%1” a rămas dintr-o sesiune anterioară, cu modificări care nu au "
                       "fost încărcate în aplicație:\n%2")
            .arg(record.antet, path);
    return {.title = QStringLiteral("Modificări neîncărcate"),
            .icon = QStringLiteral("warning"),
            .iconColor = QStringLiteral("orange"),
            .text = text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")),
            .width = 480,
            .actions = {{QStringLiteral("Aruncă copia")},
                        {QStringLiteral("Deschide"), QStringLiteral("openInNew"), Style::Outlined},
                        {QStringLiteral("Încarcă"), QStringLiteral("upload"), Style::Filled}}};
}
// Indices of intrebareCopieRamasa's actions, as recoverLeftCopies compares them.
enum CopieRamasaAnswer { AruncaCopia, Deschide, Incarca };

// The cycles that are open, by item, with their session once its dialog is up.
QHash<QString, QPointer<EditSession>> &openCycles()
{
    // A function-local static, so one table is shared by run, recoverLeftCopies and OpenCycle; a
    // null value means the cycle is running but still has no session (downloading or asking a
    // question).
    static QHash<QString, QPointer<EditSession>> cycles;
    return cycles;
}

QString cycleKey(const QString &kind, int id)
{
    // For example kind "contract" and id 12 give "contract/12".
    return kind + u'/' + QString::number(id);
}

// Holds an item's place among the open cycles for as long as its cycle runs.
class OpenCycle {
public:
    // The key is taken before the cycle's first co_await, so a second run for the same item sees
    // it and returns.
    explicit OpenCycle(QString key) : m_key(std::move(key)) { openCycles().insert(m_key, nullptr); }
    // Removed when the coroutine frame is destroyed, which also covers every early co_return.
    ~OpenCycle() { openCycles().remove(m_key); }
    OpenCycle(const OpenCycle &) = delete;
    OpenCycle &operator=(const OpenCycle &) = delete;

    // Replaces the null entry so run can bring this session's dialog forward.
    void setSession(EditSession *session) const { openCycles().insert(m_key, session); }

private:
    QString m_key;
};

// Shows the synchronisation dialog until the session ends, then deletes the copy unless the
// user kept it. A session that did not end (the application is closing) leaves its copy.
QCoro::Task<> synchronise(Ports ports, QPointer<ListScreenState> screen, const EditCycleKind &kind,
                          const OpenCycle &cycle, EditCopyRecord record, QString path, EditProgram program)
{
    auto *session = new EditSession(ports, kind, std::move(record), path, program, screen);
    cycle.setSession(session);
    // Resumes only when the dialog closes.
    co_await ports.dialogs->showEditSession(session);
    // terminata is set only through inchide, so the copy is deleted only after the user closed the
    // session and did not choose to keep it.
    if (session->terminata() && !session->keepsCopy())
        WordProcessorBridge(ports.platform()).cleanup(path);
    session->deleteLater();
}

} // namespace

EditSession::EditSession(Ports ports, const EditCycleKind &kind, EditCopyRecord record, QString path,
                         EditProgram program, QPointer<ListScreenState> screen)
    : m_ports(ports), m_kind(kind), m_record(std::move(record)), m_path(std::move(path)), m_program(program),
      m_screen(std::move(screen)), m_bridge(ports.platform())
{}

// Each change is signalled so the dialog can follow the upload state.
void EditSession::setSeIncarca(bool value)
{
    m_seIncarca = value;
    Q_EMIT changed();
}

void EditSession::termina()
{
    m_terminata = true;
    Q_EMIT terminataChanged();
}

// Returns true only after a successful upload; it refuses while an upload runs or after the
// session ended.
QCoro::Task<bool> EditSession::salveaza()
{
    if (m_seIncarca || m_terminata)
        co_return false;
    const std::optional<CopySnapshot> copy = m_bridge.snapshot(m_path);
    if (!copy) {
        m_ports.messenger->show(QString::fromUtf8("Eroare la citirea fișierului"), MessageKind::Error, 4000);
        co_return false;
    }
    // Equal fingerprints mean the copy holds nothing the server lacks.
    if (copy->fingerprint == m_record.baseline) {
        m_ports.messenger->show(QString::fromUtf8("Fișierul nu a fost modificat. Apasă Cmd+S în Word mai întâi."),
                                MessageKind::Warning, 4000);
        co_return false;
    }
    // A copy that changed while it was read, or that is not yet a whole file, is still being
    // written by the word processor: sending it would replace the stored file with a broken one.
    const QString extension = WordProcessorBridge::copyExtension(m_record.fisierNume);
    // A modification time that moved since the snapshot means the copy changed while it was being
    // read.
    if (m_bridge.lastModified(m_path) != copy->fingerprint.modified ||
        !WordProcessorBridge::looksComplete(extension, copy->bytes)) {
        m_ports.messenger->show(QString::fromUtf8("Fișierul nu este încă un document complet. Salvează-l din nou "
                                                  "în editor, apoi încearcă din nou."),
                                MessageKind::Warning, 4000);
        co_return false;
    }

    // The session may be deleted while the upload is awaited; after that no member may be touched,
    // hence the check on self.
    QPointer<EditSession> self(this);
    setSeIncarca(true);
    Envelope answer;
    try {
        answer = co_await m_kind.uploadBlob(m_record.id, m_record.fisierNume, copy->bytes);
    } catch (const AppError &error) {
        // A transport error becomes a failed envelope, so a single branch reports every failure.
        answer = Envelope::transportFailure(error);
    }
    if (!self)
        co_return false;
    setSeIncarca(false);
    if (!answer.success()) {
        m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
        co_return false;
    }
    // What the server now holds is the copy as it was read.
    m_record.baseline = copy->fingerprint;
    try {
        // The record on disk carries the new baseline, so the next start does not offer this copy
        // again.
        m_bridge.writeRecord(m_path, m_record);
    } catch (const AppError &) {
        // The older record only makes a later start offer a copy the server already has.
    }
    m_salvat = true;
    Q_EMIT changed();
    // The list screen reloads to show the uploaded file.
    if (m_screen)
        m_screen->_incarca();
    co_return true;
}

// Returns true when the session may close; false keeps the dialog open.
QCoro::Task<bool> EditSession::inchide()
{
    if (m_terminata)
        co_return true;
    // Closing is refused while an upload is in progress.
    if (m_seIncarca)
        co_return false;
    QPointer<EditSession> self(this);
    const std::optional<CopySnapshot> copy = m_bridge.snapshot(m_path);
    // An unreadable copy skips the question about unsent changes.
    if (copy && copy->fingerprint != m_record.baseline) {
        // g++ 12 loses a temporary inside co_await: the question is asked first.
        QCoro::Task<std::optional<int>> intrebare = m_ports.dialogs->chooseAction(intrebareInchidere());
        const std::optional<int> ales = co_await std::move(intrebare);
        if (!self || !ales)
            co_return false;
        // Uploading first; a failed upload keeps the session open.
        if (*ales == IncarcaAcum) {
            const bool incarcat = co_await salveaza();
            if (!self || !incarcat)
                co_return false;
        }
    }
    // Asked even after an upload, because the editor may still write to the copy.
    if (m_bridge.heldByEditor(m_path)) {
        QCoro::Task<std::optional<int>> intrebare = m_ports.dialogs->chooseAction(intrebareCopieDeschisa());
        const std::optional<int> ales = co_await std::move(intrebare);
        if (!self || !ales || *ales == RamaneDeschis)
            co_return false;
        // The other answers end the session; this flag decides whether synchronise deletes the
        // copy.
        m_keepsCopy = *ales == PastreazaCopia;
    }
    // From here on salveaza and inchide return at once, and synchronise sees the session as ended.
    termina();
    co_return true;
}

void EditSession::redeschide()
{
    // open gives back the problem's text, or nothing when the program started.
    if (const std::optional<QString> problema = EditCycle::open(m_ports.platform(), m_program, m_path))
        m_ports.messenger->show(errorText(*problema), MessageKind::Error);
}

// The invokable wrappers start the coroutine and drop its task; its result only matters to callers
// that await it.
void EditSession::_salveaza()
{
    salveaza();
}

void EditSession::_inchide()
{
    inchide();
}

void EditSession::_redeschide()
{
    redeschide();
}

namespace EditCycle {

// Returns nothing on success; Word and LibreOffice report failure through AppError, the default
// program through a false result.
std::optional<QString> open(DesktopPlatform &platform, EditProgram program, const QString &path)
{
    const WordProcessorBridge bridge(platform);
    try {
        if (program == EditProgram::Word) {
            bridge.openInWord(path);
        } else if (program == EditProgram::LibreOffice) {
            // A missing LibreOffice opens nothing; the user can still open the copy by hand.
            bridge.openInLibreOffice(path);
        } else if (!platform.openWithDefault(path)) {
            // The message names the program the platform would have used to open the path.
            return QStringLiteral("Programul %1 nu a putut fi pornit").arg(platform.openCommand(path).program);
        }
    } catch (const AppError &error) {
        return error.text();
    }
    return std::nullopt;
}

QCoro::Task<> run(Ports ports, QPointer<ListScreenState> screen, const EditCycleKind &kind, EditedFile file)
{
    const QString key = cycleKey(kind.key, file.id);
    // A cycle already running for this item: its dialog is raised if it has one, otherwise nothing
    // happens.
    if (openCycles().contains(key)) {
        if (EditSession *session = openCycles().value(key))
            session->bringForward();
        co_return;
    }
    const OpenCycle cycle(key);

    ports.messenger->show(QString::fromUtf8("Se descarcă pentru editare..."), MessageKind::Info, 1000);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await kind.download(file.id);
    } catch (const AppError &) {
        bytes.reset();
    }
    // An empty download counts as a failure; the message is shown only while the list screen still
    // exists.
    if (!bytes || bytes->isEmpty()) {
        if (screen)
            ports.messenger->show(QString::fromUtf8("Nu s-a putut descărca fișierul"), MessageKind::Error, 4000);
        co_return;
    }

    DesktopPlatform &platform = ports.platform();
    const WordProcessorBridge bridge(platform);
    // Without a subscriber the record stores 0; recoverLeftCopies offers only copies whose
    // subscriber matches the one signed in.
    const std::optional<Abonat> abonat = AuthService::abonat();
    EditCopyRecord record{.kind = kind.key,
                          .id = file.id,
                          .fisierNume = file.fisierNume,
                          .antet = file.antet,
                          .abonat = abonat ? abonat->id : 0};
    QString path;
    QString problema;
    try {
        path = bridge.writeTempFile(file.id, file.fisierNume, *bytes);
        // The baseline is taken before any program can touch the copy.
        record.baseline = CopyFingerprint::of(*bytes, bridge.lastModified(path));
        bridge.writeRecord(path, record);
    } catch (const AppError &error) {
        problema = error.text();
    }
    if (!problema.isEmpty()) {
        // A copy that was written before the record failed is removed again.
        if (!path.isEmpty())
            bridge.cleanup(path);
        if (screen)
            ports.messenger->show(errorText(problema), MessageKind::Error);
        co_return;
    }

    EditProgram program = EditProgram::Word;
    if (!bridge.wordInstalled()) {
        if (!screen)
            co_return;
        QCoro::Task<std::optional<int>> intrebare = ports.dialogs->chooseAction(wordLipsa(kind));
        const std::optional<int> ales = co_await std::move(intrebare);
        // Cancelling or choosing to install Word both remove the copy and end the cycle.
        if (!ales || *ales == Anuleaza || *ales == InstaleazaWord) {
            bridge.cleanup(path);
            co_return;
        }
        program = *ales == Implicit ? EditProgram::Default : EditProgram::LibreOffice;
    }
    // A program that failed to start is only reported; the cycle continues, and the session can
    // reopen the copy from its dialog.
    const std::optional<QString> pornire = open(platform, program, path);
    if (!screen)
        co_return;
    if (pornire)
        ports.messenger->show(errorText(*pornire), MessageKind::Error);
    // The cycle stays in the table until the session ends.
    co_await synchronise(ports, screen, kind, cycle, std::move(record), path, program);
}

QCoro::Task<> recoverLeftCopies(Ports ports, QList<const EditCycleKind *> kinds)
{
    const std::optional<Abonat> abonat = AuthService::abonat();
    // A static set, so within one process each subscriber is offered left copies only once.
    static QSet<int> offeredTo;
    if (!abonat || offeredTo.contains(abonat->id))
        co_return;
    offeredTo.insert(abonat->id);

    DesktopPlatform &platform = ports.platform();
    const WordProcessorBridge bridge(platform);
    const QStringList copies = bridge.recordedCopies();
    for (const QString &path : copies) {
        const std::optional<EditCopyRecord> record = bridge.readRecord(path);
        const auto kind = std::find_if(kinds.cbegin(), kinds.cend(),
                                       [&](const EditCycleKind *k) { return record && k->key == record->kind; });
        if (kind == kinds.cend() || record->abonat != abonat->id)
            continue;
        const QString key = cycleKey(record->kind, record->id);
        // A copy whose item has a running cycle or that an editor holds is left alone.
        if (openCycles().contains(key) || bridge.heldByEditor(path))
            continue;
        const std::optional<CopySnapshot> copy = bridge.snapshot(path);
        if (!copy)
            continue;
        if (copy->fingerprint == record->baseline) {
            // The server holds exactly this: nothing the user wrote is in it alone.
            bridge.cleanup(path);
            continue;
        }
        // The item is registered while the question is up, so run for it meanwhile returns without
        // starting a second cycle.
        const OpenCycle cycle(key);
        QCoro::Task<std::optional<int>> intrebare = ports.dialogs->chooseAction(intrebareCopieRamasa(*record, path));
        const std::optional<int> ales = co_await std::move(intrebare);
        if (!ales)
            continue; // asked again at the next start
        if (*ales == AruncaCopia) {
            bridge.cleanup(path);
        } else if (*ales == Incarca) {
            // A stack session with no screen: salveaza's checks still apply, and no list reloads
            // after the upload.
            EditSession session(ports, **kind, *record, path, EditProgram::Default, nullptr);
            if (co_await session.salveaza()) {
                // The copy is deleted only after a successful upload; on failure it stays for the
                // next start.
                bridge.cleanup(path);
                ports.messenger->show((*kind)->salvat, MessageKind::Success);
            }
        } else {
            // Deschide: the copy opens in Word when installed and then gets a full synchronisation
            // dialog, with no screen to reload.
            const EditProgram program = bridge.wordInstalled() ? EditProgram::Word : EditProgram::Default;
            if (const std::optional<QString> pornire = open(platform, program, path))
                ports.messenger->show(errorText(*pornire), MessageKind::Error);
            co_await synchronise(ports, nullptr, **kind, cycle, *record, path, program);
        }
    }
}

} // namespace EditCycle
