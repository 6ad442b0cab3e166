/*
 * Shows the shared template library to a user. It loads templates filtered by m_tip and
 * m_textCautat and groups them into category sections with an icon and colour. Download,
 * add-to-my-library and create-a-document actions are offered both on tiles and in a details
 * dialog. For a super administrator, the new button opens the admin page and reloads the list once
 * that page closes. Coroutines check a QPointer guard after awaiting, and actions chosen in the
 * details dialog find their template again by id before running.
 */
#include "screens/template_library_screen.h"

#include "services/auth_service.h"
#include "services/documente_service.h"
#include "services/templates_service.h"

TemplateLibraryScreenState::TemplateLibraryScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

bool TemplateLibraryScreenState::superadmin() const
{
    // False when no subscriber is known or the subscriber is not flagged as a super administrator.
    const auto abonat = AuthService::abonat();
    return abonat && abonat->isSuperadmin;
}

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
    // An unknown or empty category gets the "article" icon.
    return icons.value(key, QStringLiteral("article"));
}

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
    // An unknown or empty category gets "grey".
    return culori.value(key, QStringLiteral("grey"));
}

void TemplateLibraryScreenState::_incarca()
{
    // The current type and search text go to the server on every load.
    loadFrom<TemplateGlobal>(TemplatesService::list(m_tip, m_textCautat),
                             [this](QList<TemplateGlobal> records) { setRecords(records); });
}

FileSection TemplateLibraryScreenState::sectionOf(const TemplateGlobal &t) const
{
    // The category is the section key, so all templates of one category share a heading, icon and
    // colour.
    return {t.categorie, TipuriDocument::label(t.categorie), _iconPentruCategorie(t.categorie),
            _culoarePentruCategorie(t.categorie)};
}

const TemplateLibraryScreenState::Actions &TemplateLibraryScreenState::actions()
{
    using Screen = TemplateLibraryScreenState;
    // "clonat" and "cloneaza" have opposite offered predicates, so each template shows exactly one
    // of them. "clonat" has no run and is disabled, so it only informs.
    static const Actions table{
        {.action = {.key = QStringLiteral("descarca"),
                    .icon = QStringLiteral("download"),
                    .text = QStringLiteral("Descarcă")},
         .run = &Screen::_descarca},
        // Once copied, the tile says so instead of offering the copy again.
        {.action = {.key = QStringLiteral("clonat"),
                    .icon = QStringLiteral("checkCircle"),
                    .text = QStringLiteral("Deja în biblioteca ta"),
                    .color = QStringLiteral("green"),
                    .enabled = false},
         .offered = [](const TemplateGlobal &t) { return t.dejaClonat; }},
        {.action = {.key = QStringLiteral("cloneaza"),
                    .icon = QStringLiteral("libraryAdd"),
                    .text = QStringLiteral("Adaugă în biblioteca mea (editabil)"),
                    .color = QStringLiteral("deepPurple")},
         .offered = [](const TemplateGlobal &t) { return !t.dejaClonat; },
         .run = &Screen::_adaugaInBibliotecaMea},
        {.action = {.key = QStringLiteral("foloseste"),
                    .icon = QStringLiteral("plusCircle"),
                    .text = QStringLiteral("Folosește direct (creează document)"),
                    .color = QStringLiteral("indigo")},
         .run = &Screen::_foloseste},
    };
    return table;
}

FileTile TemplateLibraryScreenState::tile(const TemplateGlobal &t) const
{
    // Download count and size always appear; the official source is added in green when it is
    // present and non-empty.
    QList<TileSegment> line{{QString::number(t.downloads), QStringLiteral("download")},
                            {t.dimensiuneFormatata(), QStringLiteral("dataUsage")}};
    if (t.sursaOficiala && !t.sursaOficiala->isEmpty())
        line.append({*t.sursaOficiala, QStringLiteral("verified"), QStringLiteral("green")});
    // The badge is the upper-cased extension, for example "docx" gives "DOCX", with a colour taken
    // from the extension.
    return {.insigna = t.extensie().toUpper(),
            .color = extensionColor(t.extensie()),
            .titlu = t.denumire,
            .descriere = t.descriere.value_or(QString()),
            .linii = {line},
            .actions = actions().offeredTo(t)};
}

void TemplateLibraryScreenState::_nou()
{
    // For anyone but a super administrator the new button does nothing.
    if (!superadmin())
        return;
    gestioneaza();
}

QCoro::Task<> TemplateLibraryScreenState::gestioneaza()
{
    QPointer<TemplateLibraryScreenState> guard(this);
    // The page's answer is ignored; only its closing matters, after which the list is reloaded so
    // that admin changes appear.
    QCoro::Task<QVariant> page = m_ports.navigator->push(QString::fromUtf8("gestionare-template"), QVariantMap());
    co_await std::move(page);
    if (guard)
        _incarca();
}

namespace {

// A line of the details dialog: "{label}: " in bold, then the value.
QString detailLine(const QString &label, const QString &value)
{
    // Both parts are escaped, so template text shows literally. For example, "Fișier" and
    // "a&b.docx" give "<b>Fișier: </b>a&amp;b.docx".
    return QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

} // namespace

void TemplateLibraryScreenState::_arataDetalii(int row)
{
    const TemplateGlobal *found = recordAt(row);
    if (!found)
        return;
    const TemplateGlobal t = *found;
    QStringList lines{detailLine(QStringLiteral("Categorie"), t.categorieLabel()),
                      detailLine(QStringLiteral("Fișier"), t.fisierNume),
                      detailLine(QStringLiteral("Dimensiune"), t.dimensiuneFormatata())};
    if (t.sursaOficiala && !t.sursaOficiala->isEmpty())
        lines.append(detailLine(QStringLiteral("Sursă oficială"), *t.sursaOficiala));
    if (t.tags && !t.tags->isEmpty())
        lines.append(detailLine(QStringLiteral("Etichete"), *t.tags));
    lines.append(detailLine(QStringLiteral("Descărcări"), QString::number(t.downloads)));
    QString text = lines.join(QStringLiteral("<br>"));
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
    // What each button of the dialog runs; "Închide" runs nothing.
    QList<Step> steps{nullptr, &TemplateLibraryScreenState::_descarca};
    if (!t.dejaClonat) {
        choice.actions.append(
            {QStringLiteral("Adaugă în biblioteca mea"), QStringLiteral("libraryAdd"), Style::Outlined});
        steps.append(&TemplateLibraryScreenState::_adaugaInBibliotecaMea);
    }
    choice.actions.append({QStringLiteral("Folosește template"), QStringLiteral("plusCircle"), Style::Filled});
    steps.append(&TemplateLibraryScreenState::_foloseste);

    alegeDinDetalii(std::move(choice), std::move(steps), t.id);
}

QCoro::Task<> TemplateLibraryScreenState::alegeDinDetalii(ActionChoice choice, QList<Step> steps, int id)
{
    QPointer<TemplateLibraryScreenState> guard(this);
    // No answer means the dialog was closed without a button.
    const std::optional<int> chosen = co_await m_ports.dialogs->chooseAction(std::move(choice));
    if (!guard || !chosen)
        co_return;
    // value() gives null for an index outside the list, so such an answer runs nothing.
    const Step step = steps.value(*chosen);
    if (!step)
        co_return;
    // The list may have changed meanwhile: the step goes to the same template.
    for (int row = 0; row < cards().rowCount(); ++row) {
        // If no row carries the id any more, nothing runs.
        if (recordAt(row)->id == id) {
            (this->*step)(row);
            co_return;
        }
    }
}

void TemplateLibraryScreenState::_foloseste(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    // Only the id is kept for the submit lambda, which runs after the dialog, when the row may
    // point elsewhere.
    const int id = t->id;
    // The dialog proposes the template's name and today's date, with an optional number; the
    // created document is then shown through showCreated.
    FileFlows::submitFromDialog(
        m_ports, this,
        FileFlows::createDocumentDialog(QStringLiteral("Template: %1 (%2)").arg(t->denumire, t->fisierNume),
                                        QStringLiteral("document"), t->denumire, QStringLiteral("Număr (opțional)"),
                                        m_ports.today()),
        [id](const QVariantMap &values) {
            return FileFlows::createDocument(&DocumenteService::createFromTemplate, id, values);
        },
        true, FileFlows::showCreated(m_ports));
}

void TemplateLibraryScreenState::_adaugaInBibliotecaMea(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    // The template is copied on the server, and the list is reloaded so that its tile switches to
    // "Deja în biblioteca ta"; the message stays for 3000 ms.
    FileFlows::sendAndReload(m_ports, this, TemplatesService::clone(t->id),
                             QString::fromUtf8("Adăugat — vezi în \"Biblioteca mea\" și poți edita în Word"), 3000);
}

void TemplateLibraryScreenState::_descarca(int row)
{
    const TemplateGlobal *t = recordAt(row);
    if (!t)
        return;
    // The downloaded bytes are offered for saving under the template's own file name.
    FileFlows::downloadAndSave(m_ports, this, TemplatesService::download(t->id), t->fisierNume,
                               QStringLiteral("Salvează template-ul"), true);
}
