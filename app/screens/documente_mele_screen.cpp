/*
 * Backs a list screen of the user's uploaded documents. It loads them from DocumenteService,
 * filtered by type, search text and an optional date interval, and turns each record into a tile
 * with a badge, two lines and its actions. A static action table ties each tile action to a member
 * that takes a row index, looks the record up with recordAt and hands a service call to the shared
 * FileFlows, EditCycle or delete-confirmation helpers. m_perioada is the state shared by the
 * filter members: choosing or clearing an interval updates it, emits filtreChanged and reloads,
 * and _incarca and perioada() read it. The status-badge and delete entries come in pairs selected
 * by finalizat and its complement, so each document gets one of each.
 */
#include "screens/documente_mele_screen.h"

#include "models/stored_date.h"
#include "platform/file_picker_helper.h"
#include "services/documente_service.h"

namespace {

// Only the exact status "finalizat" counts as final. draft() is its complement, so any other
// status, not just "draft", is treated as a draft.
bool finalizat(const DocumentMeu &d)
{
    return d.status == QLatin1String("finalizat");
}

bool draft(const DocumentMeu &d)
{
    return !finalizat(d);
}

// Reads the dialog's "data" field; an empty or invalid date becomes nullopt, so no date is sent
// rather than an invalid one.
std::optional<QString> isoDate(const QVariantMap &values)
{
    const QDate data = values.value(QStringLiteral("data")).toDate();
    return data.isValid() ? std::optional(data.toString(Qt::ISODate)) : std::nullopt;
}

} // namespace

DocumenteMeleScreenState::DocumenteMeleScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

// The edit cycle for this screen: which service calls download the file and upload the edited
// bytes, and the title, text and steps the user is shown. It is built once and shared by every
// _editeazaInWord call.
const EditCycleKind &DocumenteMeleScreenState::editare()
{
    static const EditCycleKind kind{
        .key = QStringLiteral("documente"),
        .download = &DocumenteService::download,
        .uploadBlob = &DocumenteService::uploadBlob,
        .wordLipsaTitlu = QStringLiteral("Word nu e instalat"),
        .wordLipsaText = QStringLiteral("Instalează Microsoft Word sau folosește LibreOffice / default app."),
        .instructiuni = {QStringLiteral("1. Editează documentul în Word (numele elevului, date etc.)"),
                         QStringLiteral("2. Apasă Cmd+S în Word ca să salvezi"),
                         QStringLiteral("3. Revino aici și apasă \"Salvează în aplicație\"")},
        .redeschide = QStringLiteral("Redeschide"),
        .salvat = QStringLiteral("Modificările au fost salvate"),
    };
    return kind;
}

// Text for the interval filter: the formatted interval when one is chosen, otherwise the prompt.
QString DocumenteMeleScreenState::perioada() const
{
    return m_perioada ? _formatInterval(m_perioada->first, m_perioada->second) : QStringLiteral("Interval dată");
}

// Each date is written with a two-digit day and month and the last two digits of the year.
// 2025-03-04 to 2025-03-10 gives "04.03.25 - 10.03.25", while a one-day interval shows just
// "04.03.25".
QString DocumenteMeleScreenState::_formatInterval(QDate start, QDate end)
{
    const auto scurt = [](QDate date) {
        return QStringLiteral("%1.%2.%3")
            .arg(date.day(), 2, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(QString::number(date.year()).mid(2));
    };
    return start == end ? scurt(start) : QStringLiteral("%1 - %2").arg(scurt(start), scurt(end));
}

// Shows a stored date as dd.MM.yyyy when StoredDate can read its day; otherwise the stored text is
// shown unchanged.
QString DocumenteMeleScreenState::_formatDate(const QString &text)
{
    const std::optional<QDate> date = StoredDate::dayOf(text);
    return date ? date->toString(QStringLiteral("dd.MM.yyyy")) : text;
}

void DocumenteMeleScreenState::_incarca()
{
    // Without an interval, both bounds go to the list call as empty strings instead of ISO dates.
    const QString start = m_perioada ? m_perioada->first.toString(Qt::ISODate) : QString();
    const QString end = m_perioada ? m_perioada->second.toString(Qt::ISODate) : QString();
    // Rows are replaced only through this callback, once the list call has answered.
    loadFrom<DocumentMeu>(DocumenteService::list(m_tip, m_textCautat, start, end),
                          [this](QList<DocumentMeu> records) { setRecords(records); });
}

// Each entry pairs a visible action with an optional predicate that decides which documents get it
// and the member run for the tapped row. Entries sharing a key have complementary predicates, so a
// tile shows exactly one status badge and one delete entry.
const DocumenteMeleScreenState::Actions &DocumenteMeleScreenState::actions()
{
    using Screen = DocumenteMeleScreenState;
    static const Actions table{
        // The status badge: a tap marks the document the other way.
        {.action = {.key = QStringLiteral("status"),
                    .icon = QStringLiteral("checkCircle"),
                    .text = QStringLiteral("Finalizat"),
                    .color = QStringLiteral("green"),
                    .place = ActionPlace::Badge,
                    .detail = QStringLiteral("Click pentru a marca ca Draft")},
         .offered = &finalizat,
         .run = &Screen::_toggleStatus},
        {.action = {.key = QStringLiteral("status"),
                    .icon = QStringLiteral("editNote"),
                    .text = QStringLiteral("Draft"),
                    .color = QStringLiteral("orange"),
                    .place = ActionPlace::Badge,
                    .detail = QStringLiteral("Click pentru a marca ca Finalizat")},
         .offered = &draft,
         .run = &Screen::_toggleStatus},
        {.action = {.key = QStringLiteral("word"),
                    .icon = QStringLiteral("documentEdit"),
                    .text = QStringLiteral("Editează conținut în Word"),
                    .color = QStringLiteral("indigo")},
         .run = &Screen::_editeazaInWord},
        {.action = {.key = QStringLiteral("duplica"),
                    .icon = QStringLiteral("copy"),
                    .text = QStringLiteral("Duplică"),
                    .color = QStringLiteral("teal")},
         .run = &Screen::_duplica},
        {.action = {.key = QStringLiteral("descarca"),
                    .icon = QStringLiteral("download"),
                    .text = QStringLiteral("Descarcă")},
         .run = &Screen::_descarca},
        {.action = {.key = QStringLiteral("metadata"),
                    .icon = QStringLiteral("tune"),
                    .text = QStringLiteral("Editează metadata"),
                    .place = ActionPlace::Menu},
         .run = &Screen::_formular},
        // A final document is only deleted once it is a draft again; its entry says how.
        {.action = {.key = QStringLiteral("sterge"),
                    .icon = QStringLiteral("delete"),
                    .text = QStringLiteral("Șterge (doar Draft)"),
                    .color = QStringLiteral("grey"),
                    .place = ActionPlace::Menu,
                    .enabled = false,
                    .detail = QStringLiteral("Marchează ca Draft întâi")},
         .offered = &finalizat},
        {.action = {.key = QStringLiteral("sterge"),
                    .icon = QStringLiteral("delete"),
                    .text = QStringLiteral("Șterge"),
                    .color = QStringLiteral("red"),
                    .place = ActionPlace::Menu},
         .offered = &draft,
         .run = &Screen::_sterge},
    };
    return table;
}

// The first line is built from segments: the type label, then "Nr: …", then a grey " · " only when
// both number and date exist, then the date. For example, number "12" and a readable date of 4
// March 2025 give "Nr: 12 · 04.03.2025". The second, grey line holds the file name and size, plus
// the template's name when there is one.
FileTile DocumenteMeleScreenState::tile(const DocumentMeu &d) const
{
    const QString numar = d.numarDocument.value_or(QString());
    const QString data = d.dataDocument.value_or(QString());
    QList<TileSegment> first{{d.tipLabel(), {}, {}, true}};
    if (!numar.isEmpty())
        first.append({QStringLiteral("Nr: %1").arg(numar)});
    if (!numar.isEmpty() && !data.isEmpty())
        first.append({QStringLiteral(" · "), {}, QStringLiteral("grey")});
    if (!data.isEmpty())
        first.append({_formatDate(data)});
    QString fisier = QStringLiteral("%1 · %2").arg(d.fisierNume, d.dimensiuneFormatata());
    if (d.templateDenumire && !d.templateDenumire->isEmpty())
        fisier += QStringLiteral(" · din \"%1\"").arg(*d.templateDenumire);
    // The badge is the file extension in upper case, and the tile's actions are the table entries
    // offered to this document.
    return {.insigna = d.extensie().toUpper(),
            .color = extensionColor(d.extensie()),
            .titlu = d.titlu,
            .linii = {first, {{fisier, {}, QStringLiteral("grey")}}},
            .actions = actions().offeredTo(d)};
}

void DocumenteMeleScreenState::_selecteazaInterval()
{
    // Passes the current interval so the picker opens on it.
    alegeInterval(m_perioada);
}

QCoro::Task<> DocumenteMeleScreenState::alegeInterval(std::optional<std::pair<QDate, QDate>> curenta)
{
    // The screen may be destroyed while the dialog is awaited; the guard then turns null and the
    // coroutine stops before touching members.
    QPointer<DocumenteMeleScreenState> guard(this);
    const auto ales = co_await m_ports.dialogs->chooseDateRange(curenta, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // Cancelling the dialog leaves the filter and the list as they were.
    if (!ales || !guard)
        co_return;
    // The order matters: store the interval, notify so perioada() is read again, then reload with
    // the new bounds.
    m_perioada = ales;
    Q_EMIT filtreChanged();
    _incarca();
}

void DocumenteMeleScreenState::_stergeInterval()
{
    // Clearing follows the same order: reset, notify, then reload with empty bounds.
    m_perioada.reset();
    Q_EMIT filtreChanged();
    _incarca();
}

void DocumenteMeleScreenState::_toggleStatus(int row)
{
    const DocumentMeu *d = recordAt(row);
    // A row that no longer maps to a record is ignored, as in every row action here.
    if (!d)
        return;
    // Only "draft" turns final; any other status, "finalizat" or otherwise, turns to "draft".
    DocumentMeuUpdate changes{.id = d->id,
                              .status = d->status == QLatin1String("draft") ? QStringLiteral("finalizat")
                                                                            : QStringLiteral("draft")};
    // The message names the new status, e.g. "Status: Finalizat" after a draft is marked final.
    const QString eticheta =
        changes.status == QLatin1String("finalizat") ? QStringLiteral("Finalizat") : QStringLiteral("Draft");
    FileFlows::sendAndReload(m_ports, this, DocumenteService::update(std::move(changes)),
                             QString::fromUtf8("Status: %1").arg(eticheta), 2000);
}

void DocumenteMeleScreenState::_descarca(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    // Offers the document's stored file name as the name to save under.
    FileFlows::downloadAndSave(m_ports, this, DocumenteService::download(d->id), d->fisierNume,
                               QStringLiteral("Salvează documentul"), true);
}

void DocumenteMeleScreenState::_editeazaInWord(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    // Hands over the id, file name and title; EditCycle drives download, editing and upload with
    // the texts from editare().
    EditCycle::run(m_ports, this, editare(), {d->id, d->fisierNume, d->titlu});
}

void DocumenteMeleScreenState::_duplica(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    // The duplicate dialog preselects the source's type, proposes its title with " (copie)" and
    // its remarks, leaves the number empty and dates the copy today.
    DialogDraft draft{
        .title = QStringLiteral("Duplică document"),
        .width = 520,
        .icon = QStringLiteral("copy"),
        .fields = {DraftField::box(QStringLiteral("Sursă: %1").arg(d->titlu), QStringLiteral("document"),
                                   QStringLiteral("grey")),
                   FileFlows::choiceField(QStringLiteral("tip"), QStringLiteral("Tip"),
                                          FileFlows::typeOptions(TipuriDocument::toate(), d->tip), d->tip),
                   DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu *"),
                                    QStringLiteral("%1 (copie)").arg(d->titlu)),
                   DraftField::text(QStringLiteral("numar"), QStringLiteral("Număr nou"), QString(), true),
                   FileFlows::dateField(QStringLiteral("Data nouă"), m_ports.today()),
                   DraftField::area(QStringLiteral("observatii"), QStringLiteral("Observații"),
                                    d->observatii.value_or(QString()), 3),
                   DraftField::box(
                       QStringLiteral("Conținutul Word (.docx) se copiază identic. Îl editezi după creare cu "
                                      "\"Editează în Word\"."),
                       QStringLiteral("info"), QStringLiteral("amber"))},
        .submitText = QStringLiteral("Duplică")};
    // Only the title is required; the check returns a map from field key to message, which is
    // empty when the form can be sent.
    draft.check = [](const QVariantMap &valori) {
        return FileFlows::requiredText(valori, QStringLiteral("titlu"), QStringLiteral("Titlul e obligatoriu"));
    };
    // The submit lambda captures only the id, not the record pointer, so it does not reach into
    // the list after the dialog closes.
    const int id = d->id;
    FileFlows::submitFromDialog(
        m_ports, this, std::move(draft),
        [id](const QVariantMap &valori) {
            // An empty number or empty remarks go as none through textOrNone, and an unreadable
            // date goes as nullopt.
            return DocumenteService::duplicate(id, FileFlows::trimmedText(valori, QStringLiteral("titlu")),
                                               valori.value(QStringLiteral("tip")).toString(),
                                               FileFlows::textOrNone(valori.value(QStringLiteral("numar"))),
                                               isoDate(valori),
                                               FileFlows::textOrNone(valori.value(QStringLiteral("observatii"))));
        },
        true);
}

void DocumenteMeleScreenState::_sterge(int row)
{
    const DocumentMeu *d = recordAt(row);
    // A final document is kept whatever asks: it goes back to draft first.
    if (!d || finalizat(*d))
        return;
    deleteConfirmed(d->id, &DocumenteService::deleteDocument,
                    {.titlu = QStringLiteral("Confirmă ștergerea"),
                     .intrebare = QStringLiteral("Ștergi documentul \"%1\"?").arg(d->titlu),
                     .nu = QStringLiteral("Anulează"),
                     .da = QStringLiteral("Șterge"),
                     .succesDeLaServer = true,
                     .rosu = true});
}

void DocumenteMeleScreenState::_formular(int row)
{
    // A negative row opens the form for a new document; a non-negative row that maps to no record
    // does nothing.
    const DocumentMeu *d = row >= 0 ? recordAt(row) : nullptr;
    if (row >= 0 && !d)
        return;
    // A new document starts as type "cerere", status "draft" and today's date.
    const QString tip = d ? d->tip : QStringLiteral("cerere");
    const QString status = d ? d->status : QStringLiteral("draft");
    // A document without a date starts at today; one whose date cannot be read shows none.
    const QString stocata = d ? d->dataDocument.value_or(QString()) : QString();
    // Stored text that StoredDate cannot read gives an invalid QDate, which isoDate later turns
    // into no date.
    const QDate data = stocata.isEmpty() ? m_ports.today() : StoredDate::dayOf(stocata).value_or(QDate());
    const QList<std::pair<QString, QString>> statusuri{{QStringLiteral("draft"), QStringLiteral("Draft")},
                                                       {QStringLiteral("finalizat"), QStringLiteral("Finalizat")}};
    DialogDraft draft{
        .title = d ? QStringLiteral("Editează document") : QStringLiteral("Document nou"),
        .width = 520,
        .fields = {FileFlows::choiceField(QStringLiteral("tip"), QStringLiteral("Tip *"),
                                          FileFlows::typeOptions(TipuriDocument::toate(), tip), tip),
                   DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu *"), d ? d->titlu : QString()),
                   DraftField::text(QStringLiteral("numar"), QStringLiteral("Număr"),
                                    d ? d->numarDocument.value_or(QString()) : QString(), true),
                   FileFlows::dateField(QStringLiteral("Data"), data),
                   FileFlows::choiceField(QStringLiteral("status"), QStringLiteral("Status"),
                                          choiceOptions(statusuri, status), status),
                   DraftField::area(QStringLiteral("observatii"), QStringLiteral("Observații"),
                                    d ? d->observatii.value_or(QString()) : QString(), 3),
                   FileFlows::fileField(d ? QStringLiteral("Înlocuiește fișier (%1)").arg(d->fisierNume)
                                          : QStringLiteral("Alege fișier *"),
                                        QStringLiteral("Selectează fișierul documentului"), false)},
        .submitText = QStringLiteral("Salvează")};
    // nou selects both the check rule and the submit path; the lambdas capture it by value because
    // they run after this call returns.
    const bool nou = d == nullptr;
    draft.check = [nou](const QVariantMap &valori) {
        QVariantMap errors =
            FileFlows::requiredText(valori, QStringLiteral("titlu"), QStringLiteral("Titlul e obligatoriu"));
        // A new document must come with a file; an edit may keep its current one.
        if (nou && FileFlows::pickedPath(valori).isEmpty())
            errors.insert(QStringLiteral("fisier"), QStringLiteral("Selectează un fișier"));
        return errors;
    };
    const int id = d ? d->id : 0;
    FileFlows::submitFromDialog(
        m_ports, this, std::move(draft),
        [nou, id](const QVariantMap &valori) {
            const QString status = valori.value(QStringLiteral("status")).toString();
            if (nou) {
                // For a new document the picked file is read and uploaded together with the
                // metadata, with an empty number or empty remarks sent as none.
                const PickedFile fisier = FilePickerHelper::readPicked(FileFlows::pickedPath(valori));
                return DocumenteService::upload(
                    valori.value(QStringLiteral("tip")).toString(),
                    FileFlows::trimmedText(valori, QStringLiteral("titlu")), fisier.name, fisier.bytes,
                    FileFlows::textOrNone(valori.value(QStringLiteral("numar"))), isoDate(valori),
                    FileFlows::textOrNone(valori.value(QStringLiteral("observatii"))), status);
            }
            // Cleared texts go as empty texts, so that the server clears them too.
            DocumentMeuUpdate changes{.id = id,
                                      .status = status,
                                      .tip = valori.value(QStringLiteral("tip")).toString(),
                                      .titlu = FileFlows::trimmedText(valori, QStringLiteral("titlu")),
                                      .numarDocument = FileFlows::trimmedText(valori, QStringLiteral("numar")),
                                      .dataDocument = isoDate(valori),
                                      .observatii = FileFlows::trimmedText(valori, QStringLiteral("observatii"))};
            // The file is replaced only when one was picked; otherwise the update carries metadata
            // only.
            if (!FileFlows::pickedPath(valori).isEmpty()) {
                PickedFile fisier = FilePickerHelper::readPicked(FileFlows::pickedPath(valori));
                changes.fisierNume = fisier.name;
                changes.fisierBytes = std::move(fisier.bytes);
            }
            return DocumenteService::update(std::move(changes));
        },
        true);
}
