/*
 * Runs the screen of the user's own templates. It groups them by personal document type, shows
 * each as a tile, and offers to create a document from a template, edit it outside the app,
 * download it, change its metadata or delete it. Rows come from TemplateUriService::list through
 * loadFrom and setRecords. Each row action looks up its record with recordAt and returns quietly
 * when the row no longer has one. Uploading picks a file, refuses anything that is not a .docx
 * beginning with the ZIP signature, and then asks for type, name and description before sending.
 * Dialogs and their server calls all go through FileFlows::submitFromDialog.
 */
#include "screens/biblioteca_mea_screen.h"

#include "platform/file_picker_helper.h"
#include "services/documente_service.h"
#include "services/templateuri_service.h"

namespace {

// The personal vocabulary's label; a type outside it is shown as its key.
QString personalTypeLabel(const QString &key)
{
    // The search over the personal vocabulary is linear, and an unknown type still gets a section,
    // labelled with its raw key.
    for (const TipuriDocument::Tip &tip : TipuriDocument::personale()) {
        if (tip.key == key)
            return tip.label;
    }
    return key;
}

// An own template tints only the Word and PDF extensions.
QString personalExtensionColor(const QString &extensie)
{
    // The extension is compared in lower case, so "DOCX" and "docx" get the same colour, while
    // "xlsx" gets grey.
    const QString lower = extensie.toLower();
    if (lower == QLatin1String("pdf") || lower == QLatin1String("doc") || lower == QLatin1String("docx"))
        return extensionColor(lower);
    return QStringLiteral("grey");
}

QString fileNameOf(const TemplatePersonal &t)
{
    // A missing or empty stored file name falls back to template.docx, so downloads and edits
    // always have a name to save under.
    const QString nume = t.fisierNume.value_or(QString());
    return nume.isEmpty() ? QStringLiteral("template.docx") : nume;
}

// A dialog that only informs, closed with its one button.
DialogDraft notice(QString title, QString icon, QString color, QString text)
{
    // The text is the dialog's only field, a note, so the dialog collects no values.
    return {.title = std::move(title),
            .icon = std::move(icon),
            .iconColor = std::move(color),
            .fields = {{.kind = DraftField::Kind::Note, .label = std::move(text)}},
            .cancelText = QString()};
}

DialogDraft newTemplateDialog(const PickedFile &fisier)
{
    // The size is shown in KB with one decimal: 1536 bytes give "1.5", and 100 bytes give "0.1".
    const QString kb = QString::number(double(fisier.bytes.size()) / 1024.0, 'f', 1);
    // The proposed name drops ".docx" case-sensitively, so "Oferta.docx" gives "Oferta" while
    // "Oferta.DOCX" is kept whole.
    DialogDraft draft{
        .title = QStringLiteral("Template nou"),
        .width = 480,
        .icon = QStringLiteral("upload"),
        .fields = {DraftField::box(QStringLiteral("%1 (%2 KB)").arg(fisier.name, kb), QStringLiteral("word"),
                                   QStringLiteral("grey")),
                   FileFlows::choiceField(QStringLiteral("tip"), QStringLiteral("Tip *"),
                                          FileFlows::typeOptions(TipuriDocument::personale(), QStringLiteral("cerere")),
                                          QStringLiteral("cerere")),
                   DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire *"),
                                    QString(fisier.name).remove(QStringLiteral(".docx"), Qt::CaseSensitive)),
                   DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"), QString(), 2)},
        .submitText = QStringLiteral("Încarcă")};
    // Submitting is allowed only once denumire has text.
    draft.check = [](const QVariantMap &valori) {
        return FileFlows::requiredText(valori, QStringLiteral("denumire"), QStringLiteral("Denumirea e obligatorie"));
    };
    return draft;
}

// The dialog that refuses a picked file as an own template: not a .docx, or not a ZIP archive
// as every .docx is; nothing when it may be uploaded.
std::optional<DialogDraft> refusalOf(const PickedFile &fisier)
{
    // Example: "Cerere.DOCX" gives docx and passes; "notes" has no dot and is taken whole;
    // "a.tar.docx" uses only the part after the last dot.
    const qsizetype punct = fisier.name.lastIndexOf(u'.');
    const QString extensie = (punct < 0 ? fisier.name : fisier.name.mid(punct + 1)).toLower();
    if (extensie != QLatin1String("docx"))
        return notice(QStringLiteral("Format nesuportat"), QStringLiteral("warning"), QStringLiteral("orange"),
                      QStringLiteral("Template-ul tău trebuie să fie .docx (Word 2007+).\n\nAi selectat: .%1\n\n"
                                     "Deschide fișierul în Word și salvează \"As...\" → Word Document (.docx).")
                          .arg(extensie));
    // Only the first two bytes are compared, and a file under four bytes is refused outright.
    if (fisier.bytes.size() < 4 || !fisier.bytes.startsWith("PK"))
        return notice(QStringLiteral("Fișier invalid"), QStringLiteral("error"), QStringLiteral("red"),
                      QStringLiteral("Fișierul are extensia .docx dar nu pare să fie un Word document valid "
                                     "(lipsește header-ul ZIP)."));
    return std::nullopt;
}

// The "Template nou" dialog of a picked file, then its upload.
QCoro::Task<> uploadTemplate(Ports ports, QPointer<ListScreenState> screen, PickedFile ales)
{
    return FileFlows::submitFromDialog(
        ports, screen, newTemplateDialog(ales),
        [ales](const QVariantMap &valori) {
            // The name is trimmed, and a blank description becomes none. The bytes and file name
            // come from the captured pick, not from the dialog.
            return TemplateUriService::uploadTemplate(FileFlows::trimmedText(valori, QStringLiteral("denumire")),
                                                      FileFlows::textOrNone(valori.value(QStringLiteral("descriere"))),
                                                      ales.bytes, ales.name,
                                                      valori.value(QStringLiteral("tip")).toString());
        },
        true);
}

} // namespace

BibliotecaMeaScreenState::BibliotecaMeaScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

const EditCycleKind &BibliotecaMeaScreenState::editare()
{
    // Built once and shared by every edit cycle on this screen. download and uploadBlob point at
    // the template service, and the texts are what the cycle shows while the file is being edited
    // outside the app.
    static const EditCycleKind kind{
        .key = QStringLiteral("template-uri"),
        .download = &TemplateUriService::download,
        .uploadBlob = &TemplateUriService::uploadBlob,
        .wordLipsaTitlu = QStringLiteral("Microsoft Word nu e instalat"),
        .wordLipsaText =
            QStringLiteral("Pentru o experiență completă de editare, instalează Microsoft Word din Mac App "
                           "Store.\n\nAlternativ, poți deschide fișierul cu LibreOffice (dacă e instalat) sau "
                           "cu app-ul default asociat."),
        .instructiuni = {QStringLiteral("1. Editează fișierul în Word"),
                         QStringLiteral("2. Apasă Cmd+S în Word ca să salvezi"),
                         QStringLiteral("3. Revino aici și apasă \"Salvează în aplicație\""),
                         QStringLiteral("4. Închide Word după")},
        .redeschide = QStringLiteral("Redeschide în Word"),
        .salvat = QStringLiteral("Modificările au fost salvate în aplicație"),
        .aratCale = true,
    };
    return kind;
}

void BibliotecaMeaScreenState::_incarca()
{
    // The list that arrives replaces all shown records at once.
    loadFrom<TemplatePersonal>(TemplateUriService::list(),
                               [this](QList<TemplatePersonal> records) { setRecords(records); });
}

QString BibliotecaMeaScreenState::sectionSubtitle(qsizetype n) const
{
    // Example: n = 3 gives "3 template-uri".
    return QStringLiteral("%1 template-uri").arg(n);
}

FileSection BibliotecaMeaScreenState::sectionOf(const TemplatePersonal &t) const
{
    // Sections are keyed by type, so templates of the same type share one folder, titled with the
    // type's label.
    return {t.tip, personalTypeLabel(t.tip), QStringLiteral("folder"), QStringLiteral("indigo")};
}

const BibliotecaMeaScreenState::Actions &BibliotecaMeaScreenState::actions()
{
    using Screen = BibliotecaMeaScreenState;
    // Built once. offeredTo decides, record by record, which entries a tile shows, and each
    // entry's run receives the row. Only metadata and delete are placed in the menu; the other
    // entries keep the default place.
    static const Actions table{
        {.action = {.key = QStringLiteral("foloseste"),
                    .icon = QStringLiteral("plusCircle"),
                    .text = QStringLiteral("Folosește (creează document)"),
                    .color = QStringLiteral("green")},
         .run = &Screen::_foloseste},
        {.action = {.key = QStringLiteral("word"),
                    .icon = QStringLiteral("documentEdit"),
                    .text = QStringLiteral("Editează în Word"),
                    .color = QStringLiteral("indigo")},
         .run = &Screen::_editeaza},
        {.action = {.key = QStringLiteral("descarca"),
                    .icon = QStringLiteral("download"),
                    .text = QStringLiteral("Descarcă")},
         .run = &Screen::_descarca},
        {.action = {.key = QStringLiteral("metadata"),
                    .icon = QStringLiteral("info"),
                    .text = QStringLiteral("Editează metadata"),
                    .place = ActionPlace::Menu},
         .run = &Screen::_editeazaMeta},
        {.action = {.key = QStringLiteral("sterge"),
                    .icon = QStringLiteral("delete"),
                    .text = QStringLiteral("Șterge"),
                    .color = QStringLiteral("red"),
                    .place = ActionPlace::Menu},
         .run = &Screen::_sterge},
    };
    return table;
}

FileTile BibliotecaMeaScreenState::tile(const TemplatePersonal &t) const
{
    // The badge is the upper-cased extension.
    FileTile tile{.insigna = t.extensie().toUpper(),
                  .color = personalExtensionColor(t.extensie()),
                  .titlu = t.denumire,
                  .descriere = t.descriere.value_or(QString()),
                  .actions = actions().offeredTo(t)};
    // The file line appears only when a file name is stored. It adds the formatted size and, when
    // set, the name of the global template it came from, as in cerere.docx · <size> · din "Model".
    if (t.fisierNume && !t.fisierNume->isEmpty()) {
        QString fisier = QStringLiteral("%1 · %2").arg(*t.fisierNume, t.dimensiuneFormatata());
        if (t.templateGlobalDenumire && !t.templateGlobalDenumire->isEmpty())
            fisier += QStringLiteral(" · din \"%1\"").arg(*t.templateGlobalDenumire);
        tile.linii = {{{fisier, {}, QStringLiteral("grey")}}};
    }
    return tile;
}

void BibliotecaMeaScreenState::_uploadPropriu()
{
    // Starts the pick-and-upload coroutine, which carries on through its own awaits.
    alegeSiIncarca();
}

QCoro::Task<> BibliotecaMeaScreenState::alegeSiIncarca()
{
    // The guard turns null if the screen is destroyed while the picker is open, and the check
    // after the await stops before any member is touched.
    QPointer<BibliotecaMeaScreenState> guard(this);
    std::optional<PickedFile> fisier;
    QString problema;
    // g++ 12 loses a temporary inside co_await: every request is made first.
    QCoro::Task<std::optional<PickedFile>> alegere = FilePickerHelper::pickDocument(
        *m_ports.dialogs, QStringList(QString::fromUtf8("docx")), QString::fromUtf8("Selectează un fișier .docx"));
    // A picker failure is held as text until after the guard check, so the message is shown only
    // on a screen that still exists.
    try {
        fisier = co_await std::move(alegere);
    } catch (const AppError &error) {
        problema = error.text();
    }
    if (!guard)
        co_return;
    if (!problema.isEmpty()) {
        m_ports.messenger->show(errorText(problema), MessageKind::Error);
        co_return;
    }
    // A cancelled pick gives no file and ends quietly.
    if (!fisier)
        co_return;
    const std::optional<DialogDraft> refuz = refusalOf(*fisier);
    if (refuz) {
        // The refusal notice is awaited only so the coroutine ends after it closes; its values are
        // ignored.
        QCoro::Task<std::optional<QVariantMap>> informare = m_ports.dialogs->editDraft(*refuz);
        co_await std::move(informare);
        co_return;
    }
    // The screen is handed over as a QPointer, so the upload flow can tell whether the screen
    // still exists.
    QCoro::Task<> trimitere = uploadTemplate(m_ports, this, *fisier);
    co_await std::move(trimitere);
}

void BibliotecaMeaScreenState::_editeazaMeta(int row)
{
    // recordAt gives null for a row that no longer maps to a record, and the action then does
    // nothing.
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    DialogDraft draft{
        .title = QStringLiteral("Editează metadata"),
        .width = 500,
        .fields = {FileFlows::choiceField(QStringLiteral("tip"), QStringLiteral("Tip"),
                                          FileFlows::typeOptions(TipuriDocument::personale(), t->tip), t->tip),
                   DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire"), t->denumire),
                   DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"),
                                    t->descriere.value_or(QString()), 3)},
        .submitText = QStringLiteral("Salvează")};
    draft.check = [](const QVariantMap &valori) {
        return FileFlows::requiredText(valori, QStringLiteral("denumire"), QStringLiteral("Denumirea e obligatorie"));
    };
    // Only the id is captured, not the record pointer, because _incarca can replace the records
    // while the dialog is open.
    const int id = t->id;
    FileFlows::submitFromDialog(
        m_ports, this, std::move(draft),
        [id](const QVariantMap &valori) {
            // A cleared description goes as an empty text, so that the server clears it too.
            return TemplateUriService::update(id, FileFlows::trimmedText(valori, QStringLiteral("denumire")),
                                              FileFlows::trimmedText(valori, QStringLiteral("descriere")),
                                              valori.value(QStringLiteral("tip")).toString());
        },
        true);
}

void BibliotecaMeaScreenState::_editeaza(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    // The cycle gets the id, the file name (falling back to template.docx) and a title, and
    // editare() supplies the service calls.
    EditCycle::run(m_ports, this, editare(), {t->id, fileNameOf(*t), QStringLiteral("Template: %1").arg(t->denumire)});
}

void BibliotecaMeaScreenState::_descarca(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    // The download request is made here and handed to downloadAndSave together with the name the
    // save dialog proposes.
    FileFlows::downloadAndSave(m_ports, this, TemplateUriService::download(t->id), fileNameOf(*t),
                               QStringLiteral("Salvează template-ul"), false);
}

void BibliotecaMeaScreenState::_sterge(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    // The id and the delete call are handed on, so the deletion runs only after the question,
    // which names the template, is confirmed.
    deleteConfirmed(t->id, &TemplateUriService::deleteTemplate,
                    {.titlu = QStringLiteral("Confirmă ștergerea"),
                     .intrebare = QStringLiteral("Ștergi template-ul \"%1\" din biblioteca ta?").arg(t->denumire),
                     .nu = QStringLiteral("Anulează"),
                     .da = QStringLiteral("Șterge"),
                     .succesDeLaServer = true,
                     .rosu = true});
}

void BibliotecaMeaScreenState::_foloseste(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    // The dialog starts from the template's name and today's date from the ports, and only the id
    // is captured for the request.
    const int id = t->id;
    FileFlows::submitFromDialog(
        m_ports, this,
        FileFlows::createDocumentDialog(QStringLiteral("Template personal: %1").arg(t->denumire),
                                        QStringLiteral("specialFolder"), t->denumire, QStringLiteral("Număr"),
                                        m_ports.today()),
        [id](const QVariantMap &values) {
            // The dialog values go to createFromTemplatePersonal together with the template id,
            // and showCreated then reports the new document.
            return FileFlows::createDocument(&DocumenteService::createFromTemplatePersonal, id, values);
        },
        false, FileFlows::showCreated(m_ports));
}
