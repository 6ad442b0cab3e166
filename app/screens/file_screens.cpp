/*
 * Builds the state behind four file-list screens: the shared template library, the subscriber's
 * own documents, the personal templates and the administrators' template management. Each class
 * loads records through a service list call into its FileListOf base, turns each record into a
 * FileTile of badges, lines and keyed actions, and routes a tapped key back to one method in
 * _actiune. Forms are DialogDraft values whose check lambda validates the entered values and whose
 * request lambda turns them into a service call, which FileFlows::trimiteDinDialog sends. Longer
 * work runs in detached coroutines that check a QPointer to the screen after each await.
 */
#include "screens/file_screens.h"

#include "models/stored_date.h"
#include "platform/file_picker_helper.h"
#include "services/auth_service.h"
#include "services/documente_service.h"
#include "services/templates_service.h"
#include "services/templateuri_service.h"

namespace {

using Screen = QPointer<ListScreenState>;

const QStringList &documentExtensions()
{
    // A function-local static, built once on first call and shared by every file-pick field.
    static const QStringList extensions{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("pdf"),
                                        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("rtf"),
                                        QStringLiteral("odt"), QStringLiteral("txt")};
    return extensions;
}

// The button of a dialog that picks the file to upload.
DraftField alegereFisier(QString label, QString pickTitle, bool showSize)
{
    // The key "fisier" is the one cale reads back, so the picked path is found under it in the
    // submitted values.
    return {.key = QStringLiteral("fisier"),
            .kind = DraftField::Kind::File,
            .label = std::move(label),
            .value = QString(),
            .filters = FilePickerHelper::nameFilters(documentExtensions()),
            .pickTitle = std::move(pickTitle),
            .showSize = showSize};
}

DraftField dataDocument(QString label, QDate value)
{
    // Dates are bounded to 2020-01-01 through 2100-01-01, the same bounds as the period picker;
    // the key "data" is the one dataIso reads back.
    return {.key = QStringLiteral("data"),
            .kind = DraftField::Kind::Date,
            .label = std::move(label),
            .value = value,
            .first = QDate(2020, 1, 1),
            .last = QDate(2100, 1, 1),
            .half = true,
            .dateSeparator = QStringLiteral(".")};
}

DraftField alegere(QString key, QString label, QVariantList options, QString value)
{
    return {.key = std::move(key),
            .kind = DraftField::Kind::Choice,
            .label = std::move(label),
            .value = value,
            .options = std::move(options)};
}

// The picked file's path, or an empty text when nothing was picked; the check lambdas use that
// emptiness to demand a file for new records.
QString cale(const QVariantMap &valori)
{
    return valori.value(QStringLiteral("fisier")).toString();
}

std::optional<QString> dataIso(const QVariantMap &valori)
{
    const QDate data = valori.value(QStringLiteral("data")).toDate();
    // An unset or invalid date gives nothing rather than an empty text; a valid one such as 5
    // March 2024 gives "2024-03-05".
    return data.isValid() ? std::optional(data.toString(Qt::ISODate)) : std::nullopt;
}

QString text(const QVariantMap &valori, const QString &key)
{
    // A missing key gives an empty text; surrounding spaces are removed.
    return valori.value(key).toString().trimmed();
}

// The answer of a create-document call: the fixed success text, the server's refusal or
// "Eroare".
std::function<void(const Envelope &)> raspunsCreare(Ports ports)
{
    // ports is captured by value, so the callback does not depend on the screen that built it.
    return [ports](const Envelope &answer) {
        if (answer.success()) {
            ports.messenger->show(QStringLiteral("Document creat — îl găsești în \"Documentele mele\""),
                                  MessageKind::Success, 3000);
            return;
        }
        const QString message = answer.message();
        ports.messenger->show(message.isEmpty() ? QStringLiteral("Eroare") : message, MessageKind::Error, 3000);
    };
}

// Turns a thrown AppError into a failed envelope with "Eroare: " and its text, so callers handle
// every failure through success() and message() alone.
QCoro::Task<Envelope> cuEroare(QCoro::Task<Envelope> request)
{
    try {
        co_return co_await std::move(request);
    } catch (const AppError &error) {
        co_return Envelope::failure(QString::fromUtf8("Eroare: %1").arg(error.text()));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bibliotecă

TemplateLibraryScreenState::TemplateLibraryScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

bool TemplateLibraryScreenState::superadmin() const
{
    // No signed-in subscriber counts as not superadmin.
    const auto abonat = AuthService::abonat();
    return abonat && abonat->isSuperadmin;
}

// Maps a category key to an icon name; an unknown or empty key gets "article".
QString TemplateLibraryScreenState::_iconPentruCategorie(const QString &key)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("contract"), QStringLiteral("document")},
        {QStringLiteral("adeverinta"), QStringLiteral("verified")},
        {QStringLiteral("cerere"), QStringLiteral("editDocument")},
        {QStringLiteral("decizie"), QStringLiteral("gavel")},
        {QStringLiteral("proces_verbal"), QStringLiteral("meetingRoom")},
        {QStringLiteral("act_aditional"), QStringLiteral("postAdd")},
        {QStringLiteral("declaratie"), QStringLiteral("assignmentInd")},
        {QStringLiteral("anexa"), QStringLiteral("paperclip")},
        {QStringLiteral("fisa_post"), QStringLiteral("badge")},
        {QStringLiteral("conventie"), QStringLiteral("handshake")},
        {QStringLiteral("nota_interna"), QStringLiteral("stickyNote")},
        {QStringLiteral("raport"), QStringLiteral("summarize")},
        {QStringLiteral("adresa"), QStringLiteral("email")},
        {QStringLiteral("instiintare"), QStringLiteral("campaign")},
        {QStringLiteral("borderou"), QStringLiteral("listAlt")},
        {QStringLiteral("catalog"), QStringLiteral("menuBook")},
        {QStringLiteral("regulament"), QStringLiteral("rule")},
    };
    return icons.value(key, QStringLiteral("article"));
}

// Maps a category key to a colour name, with the same keys as the icon table; an unknown key gets
// "grey".
QString TemplateLibraryScreenState::_culoarePentruCategorie(const QString &key)
{
    static const QHash<QString, QString> culori{
        {QStringLiteral("contract"), QStringLiteral("indigo")},
        {QStringLiteral("adeverinta"), QStringLiteral("green")},
        {QStringLiteral("cerere"), QStringLiteral("orange")},
        {QStringLiteral("decizie"), QStringLiteral("red")},
        {QStringLiteral("proces_verbal"), QStringLiteral("brown")},
        {QStringLiteral("act_aditional"), QStringLiteral("teal")},
        {QStringLiteral("declaratie"), QStringLiteral("purple")},
        {QStringLiteral("anexa"), QStringLiteral("blueGrey")},
        {QStringLiteral("fisa_post"), QStringLiteral("deepOrange")},
        {QStringLiteral("conventie"), QStringLiteral("cyan")},
        {QStringLiteral("nota_interna"), QStringLiteral("amber")},
        {QStringLiteral("raport"), QStringLiteral("pink")},
        {QStringLiteral("adresa"), QStringLiteral("blue")},
        {QStringLiteral("instiintare"), QStringLiteral("deepPurple")},
        {QStringLiteral("borderou"), QStringLiteral("lime")},
        {QStringLiteral("catalog"), QStringLiteral("lightBlue")},
        {QStringLiteral("regulament"), QStringLiteral("redAccent")},
    };
    return culori.value(key, QStringLiteral("grey"));
}

void TemplateLibraryScreenState::_incarca()
{
    // The server filters by the selected type and search text; the callback replaces all records
    // with its answer.
    incarcaDin<TemplateGlobal>(TemplatesService::list(m_tip, m_textCautat),
                               [this](QList<TemplateGlobal> records) { setRecords(records); });
}

FileSection TemplateLibraryScreenState::sectiuneDe(const TemplateGlobal &t) const
{
    // Records are grouped into sections by category, and the section's key, label, icon and colour
    // all derive from that one category.
    return {t.categorie, TipuriDocument::label(t.categorie), _iconPentruCategorie(t.categorie),
            _culoarePentruCategorie(t.categorie)};
}

FileTile TemplateLibraryScreenState::tile(const TemplateGlobal &t) const
{
    FileTile tile{.insigna = t.extensie().toUpper(),
                  .culoare = culoareExtensie(t.extensie()),
                  .titlu = t.denumire,
                  .descriere = t.descriere.value_or(QString())};
    // The info line always has downloads and size; the official source is appended only when it is
    // present and not empty.
    QList<TileSegment> linie{{QString::number(t.downloads), QStringLiteral("download")},
                             {t.dimensiuneFormatata(), QStringLiteral("dataUsage")}};
    if (t.sursaOficiala && !t.sursaOficiala->isEmpty())
        linie.append({*t.sursaOficiala, QStringLiteral("verified"), QStringLiteral("green")});
    tile.linii = {linie};
    tile.actiuni.append({QStringLiteral("descarca"), QStringLiteral("download"), QStringLiteral("Descarcă")});
    // An already cloned template gets the "clonat" entry in place of "cloneaza"; _actiune has no
    // branch for "clonat", so tapping it does nothing.
    if (t.dejaClonat)
        tile.actiuni.append({QStringLiteral("clonat"), QStringLiteral("checkCircle"),
                             QStringLiteral("Deja în biblioteca ta"), QStringLiteral("green"), false, false});
    else
        tile.actiuni.append({QStringLiteral("cloneaza"), QStringLiteral("libraryAdd"),
                             QStringLiteral("Adaugă în biblioteca mea (editabil)"), QStringLiteral("deepPurple")});
    tile.actiuni.append({QStringLiteral("foloseste"), QStringLiteral("plusCircle"),
                         QStringLiteral("Folosește direct (creează document)"), QStringLiteral("indigo")});
    return tile;
}

void TemplateLibraryScreenState::_actiune(int row, const QString &key)
{
    // Keys without a branch are ignored.
    if (key == QLatin1String("descarca"))
        _descarca(row);
    else if (key == QLatin1String("cloneaza"))
        _adaugaInBibliotecaMea(row);
    else if (key == QLatin1String("foloseste"))
        _foloseste(row);
}

void TemplateLibraryScreenState::_nou()
{
    // Only superadmins may add templates; for others this does nothing.
    if (!superadmin())
        return;
    // Screen and ports are parameters rather than captures: a coroutine lambda's captures die with
    // the temporary lambda object, while parameters live in the coroutine frame. The management
    // page is pushed, and once it is popped the list reloads so templates added there appear.
    [](Screen screen, Ports ports) -> QCoro::Task<> {
        QCoro::Task<QVariant> pagina = ports.navigator->push(QString::fromUtf8("gestionare-template"), QVariantMap());
        co_await std::move(pagina);
        if (screen)
            screen->_incarca();
    }(Screen(this), m_ports);
}

namespace {

// A line of the details dialog: "{label}: " in bold, then the value.
QString detaliuRand(const QString &label, const QString &value)
{
    // Label and value are both escaped, so characters such as < in a name are shown as written.
    return QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

} // namespace

void TemplateLibraryScreenState::_arataDetalii(int row)
{
    const TemplateGlobal *found = recordAt(row);
    if (!found)
        return;
    const TemplateGlobal t = *found;
    QStringList linii{detaliuRand(QStringLiteral("Categorie"), t.categorieLabel()),
                      detaliuRand(QStringLiteral("Fișier"), t.fisierNume),
                      detaliuRand(QStringLiteral("Dimensiune"), t.dimensiuneFormatata())};
    if (t.sursaOficiala && !t.sursaOficiala->isEmpty())
        linii.append(detaliuRand(QStringLiteral("Sursă oficială"), *t.sursaOficiala));
    if (t.tags && !t.tags->isEmpty())
        linii.append(detaliuRand(QStringLiteral("Etichete"), *t.tags));
    linii.append(detaliuRand(QStringLiteral("Descărcări"), QString::number(t.downloads)));
    QString text = linii.join(QStringLiteral("<br>"));
    if (t.descriere && !t.descriere->isEmpty())
        text += QStringLiteral("<br><br><b>Descriere:</b><br>") +
                t.descriere->toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));

    using Style = ActionChoice::Action::Style;
    ActionChoice choice{.title = t.denumire,
                        .icon = _iconPentruCategorie(t.categorie),
                        .iconColor = _culoarePentruCategorie(t.categorie),
                        .text = text,
                        .width = 500,
                        .actions = {{QStringLiteral("Închide")},
                                    {QStringLiteral("Descarcă"), QStringLiteral("download"), Style::Outlined}}};
    // urmari gives the action key of each button by index, and "Închide" maps to an empty key. A
    // template not yet cloned gives {"", "descarca", "cloneaza", "foloseste"}; a cloned one drops
    // "cloneaza", so the indices still line up with the buttons.
    QStringList urmari{QString(), QStringLiteral("descarca")};
    if (!t.dejaClonat) {
        choice.actions.append(
            {QStringLiteral("Adaugă în biblioteca mea"), QStringLiteral("libraryAdd"), Style::Outlined});
        urmari.append(QStringLiteral("cloneaza"));
    }
    choice.actions.append({QStringLiteral("Folosește template"), QStringLiteral("plusCircle"), Style::Filled});
    urmari.append(QStringLiteral("foloseste"));

    [](QPointer<TemplateLibraryScreenState> screen, Ports ports, ActionChoice choice, QStringList urmari,
       int id) -> QCoro::Task<> {
        const std::optional<int> ales = co_await ports.dialogs->chooseAction(std::move(choice));
        // value gives an empty text for an index outside the list, so that case also ends here.
        if (!screen || !ales || urmari.value(*ales).isEmpty())
            co_return;
        // The list may have changed meanwhile: the action goes to the same template.
        for (int row = 0; row < screen->cards().rowCount(); ++row) {
            if (screen->recordAt(row)->id == id) {
                // Runs through _actiune, so a dialog button does the same as the matching tile
                // action.
                screen->_actiune(row, urmari.at(*ales));
                co_return;
            }
        }
    }(QPointer<TemplateLibraryScreenState>(this), m_ports, std::move(choice), std::move(urmari), t.id);
}

void TemplateLibraryScreenState::_foloseste(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    // Only the id is captured, since the request lambda runs after the dialog is submitted.
    const int id = t->id;
    FileFlows::trimiteDinDialog(
        m_ports, Screen(this),
        FileFlows::creareDocument(QStringLiteral("Template: %1 (%2)").arg(t->denumire, t->fisierNume),
                                  QStringLiteral("document"), t->denumire, QStringLiteral("Număr (opțional)"),
                                  m_ports.today()),
        [id](const QVariantMap &valori) {
            return FileFlows::creeazaDocument(&DocumenteService::createFromTemplate, id, valori);
        },
        true, raspunsCreare(m_ports));
}

void TemplateLibraryScreenState::_adaugaInBibliotecaMea(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    // Clones the template into the personal library, then reloads so the server's dejaClonat flag
    // reaches the tile.
    [](Screen screen, Ports ports, int id) -> QCoro::Task<> {
        // g++ 12 loses a temporary inside co_await: each request is made first.
        QCoro::Task<Envelope> request = cuEroare(TemplatesService::clone(id));
        const Envelope answer = co_await std::move(request);
        if (!screen)
            co_return;
        if (!answer.success()) {
            const QString message = answer.message();
            ports.messenger->show(message.isEmpty() ? QString::fromUtf8("Eroare") : message, MessageKind::Error, 3000);
            co_return;
        }
        ports.messenger->show(QString::fromUtf8("Adăugat — vezi în \"Biblioteca mea\" și poți edita în Word"),
                              MessageKind::Success, 3000);
        screen->_incarca();
    }(Screen(this), m_ports, t->id);
}

void TemplateLibraryScreenState::_descarca(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    FileFlows::descarca(m_ports, this, TemplatesService::download(t->id), t->fisierNume,
                        QStringLiteral("Salvează template-ul"), true);
}

// ---------------------------------------------------------------------------------------------
// Documentele mele

DocumenteMeleScreenState::DocumenteMeleScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

const EditCycleKind &DocumenteMeleScreenState::editare()
{
    // The documents' edit cycle, built once: where the bytes are downloaded from and uploaded back
    // to, and the texts that EditCycle shows.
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

QString DocumenteMeleScreenState::perioada() const
{
    // Example: 1 to 15 March 2024 gives "01.03.24 - 15.03.24".
    return m_perioada ? _formatInterval(m_perioada->first, m_perioada->second) : QStringLiteral("Interval dată");
}

QString DocumenteMeleScreenState::_formatInterval(QDate start, QDate end)
{
    // Two-digit day and month, then the year's last two digits: 5 March 2024 gives "05.03.24".
    const auto scurt = [](QDate date) {
        return QStringLiteral("%1.%2.%3")
            .arg(date.day(), 2, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(QString::number(date.year()).mid(2));
    };
    // A one-day range shows a single date, for example "05.03.24".
    return start == end ? scurt(start) : QStringLiteral("%1 - %2").arg(scurt(start), scurt(end));
}

QString DocumenteMeleScreenState::_formatDate(const QString &text)
{
    const std::optional<QDate> date = StoredDate::dayOf(text);
    // A text that StoredDate cannot read is shown as stored.
    return date ? date->toString(QStringLiteral("dd.MM.yyyy")) : text;
}

void DocumenteMeleScreenState::_incarca()
{
    // Without a period, both bounds go to the server as empty texts.
    const QString start = m_perioada ? m_perioada->first.toString(Qt::ISODate) : QString();
    const QString end = m_perioada ? m_perioada->second.toString(Qt::ISODate) : QString();
    incarcaDin<DocumentMeu>(DocumenteService::list(m_tip, m_textCautat, start, end),
                            [this](QList<DocumentMeu> records) { setRecords(records); });
}

FileTile DocumenteMeleScreenState::tile(const DocumentMeu &d) const
{
    // Any status other than "finalizat" is shown with the draft badge.
    const bool finalizat = d.status == QLatin1String("finalizat");
    FileTile tile{.insigna = d.extensie().toUpper(), .culoare = culoareExtensie(d.extensie()), .titlu = d.titlu};
    // Both badges carry the key "status", so tapping either one reaches _toggleStatus through
    // _actiune.
    tile.badge =
        finalizat ? FileTile::Badge{QStringLiteral("Finalizat"), QStringLiteral("checkCircle"), QStringLiteral("green"),
                                    QStringLiteral("Click pentru a marca ca Draft"), QStringLiteral("status")}
                  : FileTile::Badge{QStringLiteral("Draft"), QStringLiteral("editNote"), QStringLiteral("orange"),
                                    QStringLiteral("Click pentru a marca ca Finalizat"), QStringLiteral("status")};
    const QString numar = d.numarDocument.value_or(QString());
    const QString data = d.dataDocument.value_or(QString());
    // The first line is the type label, then "Nr:" and the date, with the dot separator only when
    // both exist. For example, number 12 and a stored date read as 5 March 2024 give "Nr: 12 ·
    // 05.03.2024".
    QList<TileSegment> prima{{d.tipLabel(), {}, {}, true}};
    if (!numar.isEmpty())
        prima.append({QStringLiteral("Nr: %1").arg(numar)});
    if (!numar.isEmpty() && !data.isEmpty())
        prima.append({QStringLiteral(" · "), {}, QStringLiteral("grey")});
    if (!data.isEmpty())
        prima.append({_formatDate(data)});
    QString fisier = QStringLiteral("%1 · %2").arg(d.fisierNume, d.dimensiuneFormatata());
    if (d.templateDenumire && !d.templateDenumire->isEmpty())
        fisier += QStringLiteral(" · din \"%1\"").arg(*d.templateDenumire);
    tile.linii = {prima, {{fisier, {}, QStringLiteral("grey")}}};
    tile.actiuni = {
        {QStringLiteral("word"), QStringLiteral("documentEdit"), QStringLiteral("Editează conținut în Word"),
         QStringLiteral("indigo")},
        {QStringLiteral("duplica"), QStringLiteral("copy"), QStringLiteral("Duplică"), QStringLiteral("teal")},
        {QStringLiteral("descarca"), QStringLiteral("download"), QStringLiteral("Descarcă")},
        {QStringLiteral("metadata"), QStringLiteral("tune"), QStringLiteral("Editează metadata"), {}, true},
    };
    // A final document keeps a delete entry, but in grey and with a hint to mark it draft first;
    // _sterge refuses it anyway.
    if (finalizat)
        tile.actiuni.append({QStringLiteral("sterge"), QStringLiteral("delete"), QStringLiteral("Șterge (doar Draft)"),
                             QStringLiteral("grey"), true, false, QStringLiteral("Marchează ca Draft întâi")});
    else
        tile.actiuni.append({QStringLiteral("sterge"), QStringLiteral("delete"), QStringLiteral("Șterge"),
                             QStringLiteral("red"), true});
    return tile;
}

void DocumenteMeleScreenState::_actiune(int row, const QString &key)
{
    // Maps each tile key to its method; keys without a branch are ignored.
    if (key == QLatin1String("status"))
        _toggleStatus(row);
    else if (key == QLatin1String("word"))
        _editeazaInWord(row);
    else if (key == QLatin1String("duplica"))
        _duplica(row);
    else if (key == QLatin1String("descarca"))
        _descarca(row);
    else if (key == QLatin1String("metadata"))
        _formular(row);
    else if (key == QLatin1String("sterge"))
        _sterge(row);
}

void DocumenteMeleScreenState::_selecteazaInterval()
{
    [](QPointer<DocumenteMeleScreenState> screen, Ports ports,
       std::optional<std::pair<QDate, QDate>> curenta) -> QCoro::Task<> {
        // The current period is the picker's starting value; cancelling leaves both the filter and
        // the list unchanged.
        const auto ales = co_await ports.dialogs->chooseDateRange(curenta, QDate(2020, 1, 1), QDate(2100, 1, 1));
        if (!ales || !screen)
            co_return;
        // The period is stored before the reload because _incarca reads m_perioada; filtreChanged
        // refreshes the chip's label.
        screen->m_perioada = ales;
        Q_EMIT screen->filtreChanged();
        screen->_incarca();
    }(QPointer<DocumenteMeleScreenState>(this), m_ports, m_perioada);
}

void DocumenteMeleScreenState::_stergeInterval()
{
    // Clearing follows the same order: reset, notify the label, then reload without bounds.
    m_perioada.reset();
    Q_EMIT filtreChanged();
    _incarca();
}

void DocumenteMeleScreenState::_toggleStatus(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    // "draft" becomes "finalizat"; any other status, an unknown one included, becomes "draft".
    DocumentMeuUpdate changes{.id = d->id,
                              .status = d->status == QLatin1String("draft") ? QStringLiteral("finalizat")
                                                                            : QStringLiteral("draft")};
    const QString eticheta =
        changes.status == QLatin1String("finalizat") ? QStringLiteral("Finalizat") : QStringLiteral("Draft");
    // On success the list reloads, so the badge shows the status the server now holds.
    [](Screen screen, Ports ports, DocumentMeuUpdate changes, QString eticheta) -> QCoro::Task<> {
        QCoro::Task<Envelope> request = cuEroare(DocumenteService::update(std::move(changes)));
        const Envelope answer = co_await std::move(request);
        if (!screen)
            co_return;
        if (!answer.success()) {
            const QString message = answer.message();
            ports.messenger->show(message.isEmpty() ? QString::fromUtf8("Eroare") : message, MessageKind::Error, 2000);
            co_return;
        }
        ports.messenger->show(QString::fromUtf8("Status: %1").arg(eticheta), MessageKind::Success, 2000);
        screen->_incarca();
    }(Screen(this), m_ports, std::move(changes), eticheta);
}

void DocumenteMeleScreenState::_descarca(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    FileFlows::descarca(m_ports, this, DocumenteService::download(d->id), d->fisierNume,
                        QStringLiteral("Salvează documentul"), true);
}

void DocumenteMeleScreenState::_editeazaInWord(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    EditCycle::run(m_ports, Screen(this), editare(), {d->id, d->fisierNume, d->titlu});
}

void DocumenteMeleScreenState::_duplica(int row)
{
    const DocumentMeu *d = recordAt(row);
    if (!d)
        return;
    // The duplicate starts from the source: same type, the title with " (copie)" added, the
    // source's notes, an empty number and today's date.
    DialogDraft draft{
        .title = QStringLiteral("Duplică document"),
        .width = 520,
        .icon = QStringLiteral("copy"),
        .fields = {DraftField::box(QStringLiteral("Sursă: %1").arg(d->titlu), QStringLiteral("document"),
                                   QStringLiteral("grey")),
                   alegere(QStringLiteral("tip"), QStringLiteral("Tip"),
                           FileFlows::optiuniTip(TipuriDocument::toate(), d->tip), d->tip),
                   DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu *"),
                                    QStringLiteral("%1 (copie)").arg(d->titlu)),
                   DraftField::text(QStringLiteral("numar"), QStringLiteral("Număr nou"), QString(), true),
                   dataDocument(QStringLiteral("Data nouă"), m_ports.today()),
                   DraftField::area(QStringLiteral("observatii"), QStringLiteral("Observații"),
                                    d->observatii.value_or(QString()), 3),
                   DraftField::box(
                       QStringLiteral("Conținutul Word (.docx) se copiază identic. Îl editezi după creare cu "
                                      "\"Editează în Word\"."),
                       QStringLiteral("info"), QStringLiteral("amber"))},
        .submitText = QStringLiteral("Duplică")};
    // Only the title is required.
    draft.check = [](const QVariantMap &valori) {
        return FileFlows::obligatoriu(valori, QStringLiteral("titlu"), QStringLiteral("Titlul e obligatoriu"));
    };
    // Only the source id is captured for the request lambda.
    const int id = d->id;
    FileFlows::trimiteDinDialog(
        m_ports, Screen(this), std::move(draft),
        [id](const QVariantMap &valori) {
            // The title is trimmed; an unset date goes as nothing.
            return DocumenteService::duplicate(
                id, text(valori, QStringLiteral("titlu")), valori.value(QStringLiteral("tip")).toString(),
                FileFlows::textSauNimic(valori.value(QStringLiteral("numar"))), dataIso(valori),
                FileFlows::textSauNimic(valori.value(QStringLiteral("observatii"))));
        },
        true);
}

void DocumenteMeleScreenState::_sterge(int row)
{
    const DocumentMeu *d = recordAt(row);
    // A final document is kept whatever asks: it goes back to draft first.
    if (!d || d->status == QLatin1String("finalizat"))
        return;
    stergeConfirmat(d->id, &DocumenteService::deleteDocument,
                    {.titlu = QStringLiteral("Confirmă ștergerea"),
                     .intrebare = QStringLiteral("Ștergi documentul \"%1\"?").arg(d->titlu),
                     .nu = QStringLiteral("Anulează"),
                     .da = QStringLiteral("Șterge"),
                     .succesDeLaServer = true,
                     .rosu = true});
}

void DocumenteMeleScreenState::_formular(int row)
{
    // Row -1 means a new document; any other row must exist, or no dialog opens.
    const DocumentMeu *d = row >= 0 ? recordAt(row) : nullptr;
    if (row >= 0 && !d)
        return;
    // A new document starts with type "cerere" and status "draft".
    const QString tip = d ? d->tip : QStringLiteral("cerere");
    const QString status = d ? d->status : QStringLiteral("draft");
    // A document without a date starts at today; one whose date cannot be read shows none.
    const QString stocata = d ? d->dataDocument.value_or(QString()) : QString();
    const QDate data = stocata.isEmpty() ? m_ports.today() : StoredDate::dayOf(stocata).value_or(QDate());
    // Status choices as key and label pairs; choiceOptions builds the options from them.
    const QList<std::pair<QString, QString>> statusuri{{QStringLiteral("draft"), QStringLiteral("Draft")},
                                                       {QStringLiteral("finalizat"), QStringLiteral("Finalizat")}};
    DialogDraft draft{
        .title = d ? QStringLiteral("Editează document") : QStringLiteral("Document nou"),
        .width = 520,
        .fields = {alegere(QStringLiteral("tip"), QStringLiteral("Tip *"),
                           FileFlows::optiuniTip(TipuriDocument::toate(), tip), tip),
                   DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu *"), d ? d->titlu : QString()),
                   DraftField::text(QStringLiteral("numar"), QStringLiteral("Număr"),
                                    d ? d->numarDocument.value_or(QString()) : QString(), true),
                   dataDocument(QStringLiteral("Data"), data),
                   alegere(QStringLiteral("status"), QStringLiteral("Status"), choiceOptions(statusuri, status),
                           status),
                   DraftField::area(QStringLiteral("observatii"), QStringLiteral("Observații"),
                                    d ? d->observatii.value_or(QString()) : QString(), 3),
                   alegereFisier(d ? QStringLiteral("Înlocuiește fișier (%1)").arg(d->fisierNume)
                                   : QStringLiteral("Alege fișier *"),
                                 QStringLiteral("Selectează fișierul documentului"), false)},
        .submitText = QStringLiteral("Salvează")};
    const bool nou = d == nullptr;
    draft.check = [nou](const QVariantMap &valori) {
        QVariantMap errors =
            FileFlows::obligatoriu(valori, QStringLiteral("titlu"), QStringLiteral("Titlul e obligatoriu"));
        // A file is required only for a new document; when editing, the field may stay empty.
        if (nou && cale(valori).isEmpty())
            errors.insert(QStringLiteral("fisier"), QStringLiteral("Selectează un fișier"));
        return errors;
    };
    const int id = d ? d->id : 0;
    FileFlows::trimiteDinDialog(
        m_ports, Screen(this), std::move(draft),
        [nou, id](const QVariantMap &valori) {
            const QString status = valori.value(QStringLiteral("status")).toString();
            if (nou) {
                // The bytes are read from the picked path inside the request, not when the file
                // was picked.
                const PickedFile fisier = FilePickerHelper::readPicked(cale(valori));
                return DocumenteService::upload(
                    valori.value(QStringLiteral("tip")).toString(), text(valori, QStringLiteral("titlu")), fisier.name,
                    fisier.bytes, FileFlows::textSauNimic(valori.value(QStringLiteral("numar"))), dataIso(valori),
                    FileFlows::textSauNimic(valori.value(QStringLiteral("observatii"))), status);
            }
            // Cleared texts go as empty texts, so that the server clears them too.
            DocumentMeuUpdate changes{.id = id,
                                      .status = status,
                                      .tip = valori.value(QStringLiteral("tip")).toString(),
                                      .titlu = text(valori, QStringLiteral("titlu")),
                                      .numarDocument = text(valori, QStringLiteral("numar")),
                                      .dataDocument = dataIso(valori),
                                      .observatii = text(valori, QStringLiteral("observatii"))};
            // A replacement file is sent only when one was picked; otherwise fisierNume and
            // fisierBytes stay unset.
            if (!cale(valori).isEmpty()) {
                PickedFile fisier = FilePickerHelper::readPicked(cale(valori));
                changes.fisierNume = fisier.name;
                changes.fisierBytes = std::move(fisier.bytes);
            }
            return DocumenteService::update(std::move(changes));
        },
        true);
}

// ---------------------------------------------------------------------------------------------
// Biblioteca mea

namespace {

// The personal vocabulary's label; a type outside it is shown as its key.
QString etichetaPersonala(const QString &key)
{
    for (const TipuriDocument::Tip &tip : TipuriDocument::personale()) {
        if (tip.key == key)
            return tip.label;
    }
    return key;
}

QString culoareExtensiePersonala(const QString &extensie)
{
    // Case is ignored; only pdf, doc and docx get an extension colour, and every other extension
    // is grey.
    const QString lower = extensie.toLower();
    if (lower == QLatin1String("pdf") || lower == QLatin1String("doc") || lower == QLatin1String("docx"))
        return culoareExtensie(lower);
    return QStringLiteral("grey");
}

QString numeFisier(const TemplatePersonal &t)
{
    const QString nume = t.fisierNume.value_or(QString());
    // A template without a stored file name is downloaded and edited as "template.docx".
    return nume.isEmpty() ? QStringLiteral("template.docx") : nume;
}

// A dialog with only a note and an empty cancel text, used to explain a refused file.
DialogDraft informatie(QString titlu, QString icon, QString culoare, QString text)
{
    return {.title = std::move(titlu),
            .icon = std::move(icon),
            .iconColor = std::move(culoare),
            .fields = {{.kind = DraftField::Kind::Note, .label = std::move(text)}},
            .cancelText = QString()};
}

DialogDraft templateNou(const PickedFile &fisier)
{
    // Size in KB with one decimal: 2560 bytes give "2.5".
    const QString kb = QString::number(double(fisier.bytes.size()) / 1024.0, 'f', 1);
    // The name field is prefilled with the file name minus ".docx", matched case-sensitively, so
    // "Cerere.docx" gives "Cerere" while "Cerere.DOCX" stays whole; the type starts at "cerere".
    DialogDraft draft{
        .title = QStringLiteral("Template nou"),
        .width = 480,
        .icon = QStringLiteral("upload"),
        .fields = {DraftField::box(QStringLiteral("%1 (%2 KB)").arg(fisier.name, kb), QStringLiteral("word"),
                                   QStringLiteral("grey")),
                   alegere(QStringLiteral("tip"), QStringLiteral("Tip *"),
                           FileFlows::optiuniTip(TipuriDocument::personale(), QStringLiteral("cerere")),
                           QStringLiteral("cerere")),
                   DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire *"),
                                    QString(fisier.name).remove(QStringLiteral(".docx"), Qt::CaseSensitive)),
                   DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"), QString(), 2)},
        .submitText = QStringLiteral("Încarcă")};
    // Only the name is required.
    draft.check = [](const QVariantMap &valori) {
        return FileFlows::obligatoriu(valori, QStringLiteral("denumire"), QStringLiteral("Denumirea e obligatorie"));
    };
    return draft;
}

// The dialog that refuses a picked file as an own template: not a .docx, or not a ZIP archive
// as every .docx is; nothing when it may be uploaded.
std::optional<DialogDraft> refuzTemplate(const PickedFile &fisier)
{
    // The extension is the text after the last dot, lower-cased; a name without a dot is taken
    // whole. "Act.DOCX" gives "docx", and "notes" gives "notes" and is refused.
    const qsizetype punct = fisier.name.lastIndexOf(u'.');
    const QString extensie = (punct < 0 ? fisier.name : fisier.name.mid(punct + 1)).toLower();
    if (extensie != QLatin1String("docx"))
        return informatie(QStringLiteral("Format nesuportat"), QStringLiteral("warning"), QStringLiteral("orange"),
                          QStringLiteral("Template-ul tău trebuie să fie .docx (Word 2007+).\n\nAi selectat: .%1\n\n"
                                         "Deschide fișierul în Word și salvează \"As...\" → Word Document (.docx).")
                              .arg(extensie));
    // A file of fewer than four bytes is refused whatever it starts with; a longer one must begin
    // with the bytes "PK".
    if (fisier.bytes.size() < 4 || !fisier.bytes.startsWith("PK"))
        return informatie(QStringLiteral("Fișier invalid"), QStringLiteral("error"), QStringLiteral("red"),
                          QStringLiteral("Fișierul are extensia .docx dar nu pare să fie un Word document valid "
                                         "(lipsește header-ul ZIP)."));
    return std::nullopt;
}

// The "Template nou" dialog of a picked file, then its upload.
QCoro::Task<> incarcaTemplate(Ports ports, Screen screen, PickedFile ales)
{
    // Returns the send task itself, so the caller can await the dialog and the upload. The picked
    // file is captured by value because the request lambda runs after this function has returned.
    return FileFlows::trimiteDinDialog(
        ports, screen, templateNou(ales),
        [ales](const QVariantMap &valori) {
            return TemplateUriService::uploadTemplate(
                text(valori, QStringLiteral("denumire")),
                FileFlows::textSauNimic(valori.value(QStringLiteral("descriere"))), ales.bytes, ales.name,
                valori.value(QStringLiteral("tip")).toString());
        },
        true);
}

} // namespace

BibliotecaMeaScreenState::BibliotecaMeaScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

// The personal templates' edit cycle, built once; unlike the documents' cycle it sets aratCale and
// gives four instructions.
const EditCycleKind &BibliotecaMeaScreenState::editare()
{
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
    // The personal list takes no filter, so every template is loaded.
    incarcaDin<TemplatePersonal>(TemplateUriService::list(),
                                 [this](QList<TemplatePersonal> records) { setRecords(records); });
}

QString BibliotecaMeaScreenState::subtitluSectiune(qsizetype n) const
{
    // Section subtitle from the record count: 3 gives "3 template-uri".
    return QStringLiteral("%1 template-uri").arg(n);
}

FileSection BibliotecaMeaScreenState::sectiuneDe(const TemplatePersonal &t) const
{
    // Sections group by personal type, and all of them share the folder icon and the indigo
    // colour.
    return {t.tip, etichetaPersonala(t.tip), QStringLiteral("folder"), QStringLiteral("indigo")};
}

FileTile BibliotecaMeaScreenState::tile(const TemplatePersonal &t) const
{
    FileTile tile{.insigna = t.extensie().toUpper(),
                  .culoare = culoareExtensiePersonala(t.extensie()),
                  .titlu = t.denumire,
                  .descriere = t.descriere.value_or(QString())};
    // The file line appears only when a file name is stored, with the source template's name added
    // when there is one.
    if (t.fisierNume && !t.fisierNume->isEmpty()) {
        QString fisier = QStringLiteral("%1 · %2").arg(*t.fisierNume, t.dimensiuneFormatata());
        if (t.templateGlobalDenumire && !t.templateGlobalDenumire->isEmpty())
            fisier += QStringLiteral(" · din \"%1\"").arg(*t.templateGlobalDenumire);
        tile.linii = {{{fisier, {}, QStringLiteral("grey")}}};
    }
    tile.actiuni = {
        {QStringLiteral("foloseste"), QStringLiteral("plusCircle"), QStringLiteral("Folosește (creează document)"),
         QStringLiteral("green")},
        {QStringLiteral("word"), QStringLiteral("documentEdit"), QStringLiteral("Editează în Word"),
         QStringLiteral("indigo")},
        {QStringLiteral("descarca"), QStringLiteral("download"), QStringLiteral("Descarcă")},
        {QStringLiteral("metadata"), QStringLiteral("info"), QStringLiteral("Editează metadata"), {}, true},
        {QStringLiteral("sterge"), QStringLiteral("delete"), QStringLiteral("Șterge"), QStringLiteral("red"), true},
    };
    return tile;
}

void BibliotecaMeaScreenState::_actiune(int row, const QString &key)
{
    if (key == QLatin1String("foloseste"))
        _foloseste(row);
    else if (key == QLatin1String("word"))
        _editeaza(row);
    else if (key == QLatin1String("descarca"))
        _descarca(row);
    else if (key == QLatin1String("metadata"))
        _editeazaMeta(row);
    else if (key == QLatin1String("sterge"))
        _sterge(row);
}

void BibliotecaMeaScreenState::_uploadPropriu()
{
    // Pick, vet, then the upload dialog. A thrown pick error is shown while the screen exists, and
    // a cancelled pick ends quietly.
    [](Screen screen, Ports ports) -> QCoro::Task<> {
        std::optional<PickedFile> fisier;
        QString problema;
        // g++ 12 loses a temporary inside co_await: every request is made first.
        QCoro::Task<std::optional<PickedFile>> alegere = FilePickerHelper::pickDocument(
            *ports.dialogs, QStringList(QString::fromUtf8("docx")), QString::fromUtf8("Selectează un fișier .docx"));
        try {
            fisier = co_await std::move(alegere);
        } catch (const AppError &error) {
            problema = error.text();
        }
        if (!problema.isEmpty()) {
            if (screen)
                ports.messenger->show(QString::fromUtf8("Eroare: %1").arg(problema), MessageKind::Error);
            co_return;
        }
        if (!fisier)
            co_return;
        // A refused file only gets its notice, and nothing is uploaded.
        const std::optional<DialogDraft> refuz = refuzTemplate(*fisier);
        if (refuz) {
            QCoro::Task<std::optional<QVariantMap>> informare = ports.dialogs->editDraft(*refuz);
            co_await std::move(informare);
            co_return;
        }
        // Past this point the upload dialog needs the screen, so a closed one ends the flow.
        if (!screen)
            co_return;
        QCoro::Task<> trimitere = incarcaTemplate(ports, screen, *fisier);
        co_await std::move(trimitere);
    }(Screen(this), m_ports);
}

void BibliotecaMeaScreenState::_editeazaMeta(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    // Only type, name and description are edited; this dialog has no file field.
    DialogDraft draft{.title = QStringLiteral("Editează metadata"),
                      .width = 500,
                      .fields = {alegere(QStringLiteral("tip"), QStringLiteral("Tip"),
                                         FileFlows::optiuniTip(TipuriDocument::personale(), t->tip), t->tip),
                                 DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire"), t->denumire),
                                 DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"),
                                                  t->descriere.value_or(QString()), 3)},
                      .submitText = QStringLiteral("Salvează")};
    // Only the name is required.
    draft.check = [](const QVariantMap &valori) {
        return FileFlows::obligatoriu(valori, QStringLiteral("denumire"), QStringLiteral("Denumirea e obligatorie"));
    };
    const int id = t->id;
    FileFlows::trimiteDinDialog(
        m_ports, Screen(this), std::move(draft),
        [id](const QVariantMap &valori) {
            // A cleared description goes as an empty text, so that the server clears it too.
            return TemplateUriService::update(id, text(valori, QStringLiteral("denumire")),
                                              text(valori, QStringLiteral("descriere")),
                                              valori.value(QStringLiteral("tip")).toString());
        },
        true);
}

void BibliotecaMeaScreenState::_editeaza(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    // The dialog title is "Template: " and the name; a missing file name becomes "template.docx".
    EditCycle::run(m_ports, Screen(this), editare(),
                   {t->id, numeFisier(*t), QStringLiteral("Template: %1").arg(t->denumire)});
}

void BibliotecaMeaScreenState::_descarca(int row)
{
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    FileFlows::descarca(m_ports, this, TemplateUriService::download(t->id), numeFisier(*t),
                        QStringLiteral("Salvează template-ul"), false);
}

void BibliotecaMeaScreenState::_sterge(int row)
{
    // Deletion asks for confirmation first; unlike documents, personal templates have no status
    // that blocks it.
    const TemplatePersonal *t = recordAt(row);
    if (!t)
        return;
    stergeConfirmat(t->id, &TemplateUriService::deleteTemplate,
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
    const int id = t->id;
    // The same creation dialog as the shared library's, with the personal-template request and the
    // label "Număr".
    FileFlows::trimiteDinDialog(
        m_ports, Screen(this),
        FileFlows::creareDocument(QStringLiteral("Template personal: %1").arg(t->denumire),
                                  QStringLiteral("specialFolder"), t->denumire, QStringLiteral("Număr"),
                                  m_ports.today()),
        [id](const QVariantMap &valori) {
            return FileFlows::creeazaDocument(&DocumenteService::createFromTemplatePersonal, id, valori);
        },
        false, raspunsCreare(m_ports));
}

// ---------------------------------------------------------------------------------------------
// Gestionare bibliotecă template-uri

TemplateAdminScreenState::TemplateAdminScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

void TemplateAdminScreenState::_incarca()
{
    // The admin list calls the list with no filter arguments.
    incarcaDin<TemplateGlobal>(TemplatesService::list(),
                               [this](QList<TemplateGlobal> records) { setRecords(records); });
}

FileTile TemplateAdminScreenState::tile(const TemplateGlobal &t) const
{
    // The two-text arg fills %1 and %2, and the following numeric arg fills %3. "Cerere.docx" with
    // 7 downloads gives "Cerere.docx · <size> · 7 descărcări".
    QString linie =
        QStringLiteral("%1 · %2 · %3 descărcări").arg(t.fisierNume, t.dimensiuneFormatata()).arg(t.downloads);
    if (t.sursaOficiala && !t.sursaOficiala->isEmpty())
        linie += QStringLiteral(" · %1").arg(*t.sursaOficiala);
    // The badge is the category label shown as a chip, not the extension.
    return {.insigna = TipuriDocument::label(t.categorie),
            .insignaChip = true,
            .titlu = t.denumire,
            .linii = {{{linie, {}, QStringLiteral("grey")}}},
            .actiuni = {
                {QStringLiteral("editeaza"), QStringLiteral("edit"), QStringLiteral("Editează")},
                {QStringLiteral("sterge"), QStringLiteral("delete"), QStringLiteral("Șterge"), QStringLiteral("red")}}};
}

void TemplateAdminScreenState::_actiune(int row, const QString &key)
{
    // Maps each tile key to its method; keys without a branch are ignored.
    if (key == QLatin1String("editeaza"))
        _formular(row);
    else if (key == QLatin1String("sterge"))
        _sterge(row);
}

void TemplateAdminScreenState::_sterge(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    stergeConfirmat(
        t->id, &TemplatesService::deleteTemplate,
        {.titlu = QStringLiteral("Confirmă ștergerea"),
         .intrebare =
             QStringLiteral("Ștergi template-ul \"%1\"?\nAceastă acțiune nu poate fi anulată.").arg(t->denumire),
         .nu = QStringLiteral("Anulează"),
         .da = QStringLiteral("Șterge"),
         .succesDeLaServer = true,
         .rosu = true});
}

void TemplateAdminScreenState::_formular(int row)
{
    // Row -1 means a new template; any other row must exist, or no dialog opens.
    const TemplateGlobal *t = row >= 0 ? recordAt(row) : nullptr;
    if (row >= 0 && !t)
        return;
    // A new template starts in category "cerere".
    const QString categorie = t ? t->categorie : QStringLiteral("cerere");
    DraftField sursa = DraftField::text(QStringLiteral("sursa"), QStringLiteral("Sursă oficială"),
                                        t ? t->sursaOficiala.value_or(QString()) : QString());
    sursa.hint = QStringLiteral("ex: https://www.edu.ro — OMEC nr. 5.154/2021");
    DraftField tags = DraftField::text(QStringLiteral("tags"), QStringLiteral("Etichete (separate prin virgulă)"),
                                       t ? t->tags.value_or(QString()) : QString());
    tags.hint = QStringLiteral("ex: elev, adeverinta, gdpr");
    DialogDraft draft{.title = t ? QStringLiteral("Editează template") : QStringLiteral("Template nou"),
                      .width = 520,
                      .fields = {alegere(QStringLiteral("categorie"), QStringLiteral("Categorie *"),
                                         FileFlows::optiuniTip(TipuriDocument::toate(), categorie), categorie),
                                 DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire *"),
                                                  t ? t->denumire : QString()),
                                 DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"),
                                                  t ? t->descriere.value_or(QString()) : QString(), 3),
                                 sursa, tags,
                                 alegereFisier(t ? QStringLiteral("Înlocuiește (%1)").arg(t->fisierNume)
                                                 : QStringLiteral("Alege fișier *"),
                                               QStringLiteral("Selectează fișierul template"), true)},
                      .submitText = QStringLiteral("Salvează")};
    const bool nou = t == nullptr;
    draft.check = [nou](const QVariantMap &valori) {
        QVariantMap errors =
            FileFlows::obligatoriu(valori, QStringLiteral("denumire"), QStringLiteral("Denumirea e obligatorie"));
        // A file is required only for a new template; an edit may keep the field empty.
        if (nou && cale(valori).isEmpty())
            errors.insert(QStringLiteral("fisier"), QStringLiteral("Selectează un fișier"));
        return errors;
    };
    const int id = t ? t->id : 0;
    FileFlows::trimiteDinDialog(
        m_ports, Screen(this), std::move(draft),
        [nou, id](const QVariantMap &valori) {
            const QString categorie = valori.value(QStringLiteral("categorie")).toString();
            if (nou) {
                const PickedFile fisier = FilePickerHelper::readPicked(cale(valori));
                return TemplatesService::upload(categorie, text(valori, QStringLiteral("denumire")),
                                                text(valori, QStringLiteral("descriere")), fisier.bytes, fisier.name,
                                                FileFlows::textSauNimic(valori.value(QStringLiteral("sursa"))),
                                                FileFlows::textSauNimic(valori.value(QStringLiteral("tags"))));
            }
            // Both stay unset when no replacement was picked, so update gets no file.
            std::optional<QByteArray> bytes;
            std::optional<QString> nume;
            if (!cale(valori).isEmpty()) {
                PickedFile fisier = FilePickerHelper::readPicked(cale(valori));
                bytes = std::move(fisier.bytes);
                nume = fisier.name;
            }
            // A cleared source or tag list goes as an empty text, so that the server clears it.
            return TemplatesService::update(
                id, categorie, text(valori, QStringLiteral("denumire")), text(valori, QStringLiteral("descriere")),
                bytes, nume, text(valori, QStringLiteral("sursa")), text(valori, QStringLiteral("tags")));
        },
        true);
}
