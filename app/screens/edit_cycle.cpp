/*
 * Runs the round trip of editing a stored file in a desktop word processor. run downloads the
 * bytes, writes a temporary copy, opens it (asking for another program when the word processor is
 * missing), then shows an EditSession dialog until it closes. The session keeps the copy's
 * modification time as a baseline. salveaza uploads only when that time has moved and the bytes
 * look whole, then moves the baseline forward, and inchide asks before closing over changes not
 * yet sent. Each coroutine checks a QPointer to its screen or session after every await, so a
 * closed screen or deleted session stops the flow.
 */
#include "screens/edit_cycle.h"

#include "models/app_error.h"
#include "screens/list_screen_state.h"

namespace {

// Braced lists cannot be built inside coroutines with g++ 12, so the dialogs are built here.
ActionChoice wordLipsa(const EditCycleKind &kind)
{
    using Style = ActionChoice::Action::Style;
    // The notice is HTML, so the kind's text is escaped first and only then are line breaks turned
    // into <br>; the other order would escape the inserted tags. chooseAction answers with a
    // button index, so the buttons must stay in the order of WordLipsaAnswer below.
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
// Button indices of wordLipsa, in the same order as its actions list.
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
// Button indices of intrebareInchidere, in the same order as its actions list.
enum InchidereAnswer { IncarcaAcum, InchideFaraIncarcare };

QString eroare(const QString &text)
{
    // Shared prefix for error texts; an empty text gives only "Eroare: ".
    return QStringLiteral("Eroare: %1").arg(text);
}

} // namespace

EditSession::EditSession(Ports ports, const EditCycleKind &kind, EditedFile file, QString path, EditProgram program,
                         QPointer<ListScreenState> screen)
    : m_ports(ports), m_kind(kind), m_file(std::move(file)), m_path(std::move(path)), m_program(program),
      m_screen(std::move(screen)), m_bridge(ports.platform())
{
    // The baseline is the copy's modification time when the session starts; salveaza and inchide
    // compare against it to tell whether the editor has saved since.
    m_baseline = m_bridge.lastModified(m_path);
}

void EditSession::setSeIncarca(bool value)
{
    m_seIncarca = value;
    Q_EMIT changed();
}

void EditSession::termina()
{
    // Once ended, salveaza refuses and inchide returns true at once; run reads terminata to decide
    // whether to delete the copy.
    m_terminata = true;
    Q_EMIT terminataChanged();
}

QCoro::Task<bool> EditSession::salveaza()
{
    // Refuses while an upload is running, so a second click never sends twice, and refuses after
    // the session has ended.
    if (m_seIncarca || m_terminata)
        co_return false;
    const qint64 modificat = m_bridge.lastModified(m_path);
    // An unchanged time means the editor has not saved since opening or since the last upload, so
    // there is nothing new to send.
    if (modificat == m_baseline) {
        m_ports.messenger->show(QString::fromUtf8("Fișierul nu a fost modificat. Apasă Cmd+S în Word mai întâi."),
                                MessageKind::Warning, 4000);
        co_return false;
    }
    const std::optional<QByteArray> bytes = m_bridge.readBytes(m_path);
    if (!bytes) {
        m_ports.messenger->show(QString::fromUtf8("Eroare la citirea fișierului"), MessageKind::Error, 4000);
        co_return false;
    }
    // A copy that changed while it was read, or that is not yet a whole file, is still being
    // written by the word processor: sending it would replace the stored file with a broken one.
    const QString extension = WordProcessorBridge::copyExtension(m_file.fisierNume);
    if (m_bridge.lastModified(m_path) != modificat || !WordProcessorBridge::looksComplete(extension, *bytes)) {
        m_ports.messenger->show(QString::fromUtf8("Fișierul nu este încă un document complet. Salvează-l din nou "
                                                  "în editor, apoi încearcă din nou."),
                                MessageKind::Warning, 4000);
        co_return false;
    }

    // The upload suspends and the session may be deleted meanwhile, so a guarded pointer is taken
    // before the await and checked after it.
    QPointer<EditSession> self(this);
    // Marked busy before the await so that salveaza and inchide refuse until the answer arrives.
    setSeIncarca(true);
    Envelope answer;
    try {
        answer = co_await m_kind.uploadBlob(m_file.id, m_file.fisierNume, *bytes);
    } catch (const AppError &error) {
        // A thrown error becomes a failed envelope, so the single check below reports both kinds
        // of failure.
        answer = Envelope::failure(eroare(error.text()));
    }
    if (!self)
        co_return false;
    setSeIncarca(false);
    if (!answer.success()) {
        const QString message = answer.message();
        m_ports.messenger->show(message.isEmpty() ? QString::fromUtf8("Eroare") : message, MessageKind::Error);
        co_return false;
    }
    // What the server now holds is the copy as it was when read.
    m_baseline = modificat;
    // Records that at least one upload of this session succeeded.
    m_salvat = true;
    Q_EMIT changed();
    // The list is reloaded so the tile shows what the server now holds; a closed screen is
    // skipped.
    if (m_screen)
        m_screen->_incarca();
    co_return true;
}

QCoro::Task<bool> EditSession::inchide()
{
    // Closing an ended session again reports success without asking.
    if (m_terminata)
        co_return true;
    // A running upload blocks closing: the caller gets false and the session stays open.
    if (m_seIncarca)
        co_return false;
    QPointer<EditSession> self(this);
    // Only a copy changed since opening or since the last upload prompts; an untouched copy closes
    // at once.
    if (m_bridge.lastModified(m_path) != m_baseline) {
        // g++ 12 loses a temporary inside co_await: the question is asked first.
        QCoro::Task<std::optional<int>> intrebare = m_ports.dialogs->chooseAction(intrebareInchidere());
        const std::optional<int> ales = co_await std::move(intrebare);
        // Dismissing the question, or a session deleted while it was open, cancels the close.
        if (!self || !ales)
            co_return false;
        // Choosing upload closes only if the upload succeeded; the other button falls through and
        // closes without sending.
        if (*ales == IncarcaAcum) {
            const bool incarcat = co_await salveaza();
            if (!self || !incarcat)
                co_return false;
        }
    }
    termina();
    co_return true;
}

QCoro::Task<> EditSession::redeschide()
{
    QPointer<EditSession> self(this);
    // Reopens the same copy in the program chosen when the session started.
    const std::optional<QString> problema = co_await EditCycle::open(m_ports.platform(), m_program, m_path);
    if (self && problema)
        m_ports.messenger->show(eroare(*problema), MessageKind::Error);
}

void EditSession::_salveaza()
{
    // Starts the coroutine and drops its task; salveaza reports its own failures, so its result is
    // not needed here.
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

// Returns the text of an AppError thrown while launching, or nothing; only the default-app branch
// suspends.
QCoro::Task<std::optional<QString>> open(DesktopPlatform &platform, EditProgram program, QString path)
{
    const WordProcessorBridge bridge(platform);
    std::optional<QString> problema;
    try {
        if (program == EditProgram::Word) {
            bridge.openInWord(path);
        } else if (program == EditProgram::LibreOffice) {
            // A missing LibreOffice opens nothing; the user can still open the copy by hand.
            bridge.openInLibreOffice(path);
        } else {
            co_await platform.openWithDefault(path);
        }
    } catch (const AppError &error) {
        problema = error.text();
    }
    co_return problema;
}

QCoro::Task<> run(Ports ports, QPointer<ListScreenState> screen, const EditCycleKind &kind, EditedFile file)
{
    ports.messenger->show(QString::fromUtf8("Se descarcă pentru editare..."), MessageKind::Info, 1000);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await kind.download(file.id);
    } catch (const AppError &) {
        bytes.reset();
    }
    // An empty answer is handled like a failed download, since an empty copy cannot be edited; the
    // notice is shown only while the screen exists.
    if (!bytes || bytes->isEmpty()) {
        if (screen)
            ports.messenger->show(QString::fromUtf8("Nu s-a putut descărca fișierul"), MessageKind::Error, 4000);
        co_return;
    }

    DesktopPlatform &platform = ports.platform();
    const WordProcessorBridge bridge(platform);
    QString path;
    QString problema;
    try {
        path = bridge.writeTempFile(file.id, file.fisierNume, *bytes);
    } catch (const AppError &error) {
        problema = error.text();
    }
    // An empty path means writeTempFile threw, and problema then holds its text.
    if (path.isEmpty()) {
        if (screen)
            ports.messenger->show(eroare(problema), MessageKind::Error);
        co_return;
    }

    EditProgram program = EditProgram::Word;
    // Without the word processor the user chooses. Cancelling, dismissing or the install button
    // removes the copy and ends the flow, since nothing will open it.
    if (!bridge.wordInstalled()) {
        if (!screen)
            co_return;
        QCoro::Task<std::optional<int>> intrebare = ports.dialogs->chooseAction(wordLipsa(kind));
        const std::optional<int> ales = co_await std::move(intrebare);
        if (!ales || *ales == Anuleaza || *ales == InstaleazaWord) {
            bridge.cleanup(path);
            co_return;
        }
        // Only the two opening choices reach here: Implicit maps to the default app, the other to
        // EditProgram::LibreOffice.
        program = *ales == Implicit ? EditProgram::Default : EditProgram::LibreOffice;
    }
    const std::optional<QString> pornire = co_await open(platform, program, path);
    // A screen closed during the launch ends the flow and leaves the copy on disk.
    if (!screen)
        co_return;
    if (pornire)
        ports.messenger->show(eroare(*pornire), MessageKind::Error);

    // The session is heap-allocated because the dialog uses it until it closes; its baseline is
    // read in the constructor, after the launch. deleteLater releases it once the dialog has
    // returned.
    auto *session = new EditSession(ports, kind, std::move(file), path, program, screen);
    co_await ports.dialogs->showEditSession(session);
    // A session that did not end (the application is closing) leaves its copy.
    if (session->terminata())
        bridge.cleanup(path);
    session->deleteLater();
}

} // namespace EditCycle
