/*
 * Administers the shared template library on top of FileListOf. It loads every template, shows a
 * tile per template with edit and delete actions, and uses one dialog for both creating and
 * editing. The static action table maps each tile key to a member function, and _actiune
 * dispatches through it. Creating uploads the chosen file with all fields; editing sends an update
 * in which a new file is optional.
 */
#include "screens/template_admin_screen.h"

#include "platform/file_picker_helper.h"
#include "services/templates_service.h"

TemplateAdminScreenState::TemplateAdminScreenState(Ports ports, QObject *parent) : FileListOf(ports, parent) {}

void TemplateAdminScreenState::_incarca()
{
    // Unlike the library screen, the list is requested without a type or search filter.
    loadFrom<TemplateGlobal>(TemplatesService::list(), [this](QList<TemplateGlobal> records) { setRecords(records); });
}

const TemplateAdminScreenState::Actions &TemplateAdminScreenState::actions()
{
    // Built once; neither entry has an offered predicate, so every template gets both edit and
    // delete.
    static const Actions table{
        {.action = {.key = QStringLiteral("editeaza"),
                    .icon = QStringLiteral("edit"),
                    .text = QStringLiteral("Editează")},
         .run = &TemplateAdminScreenState::_formular},
        {.action = {.key = QStringLiteral("sterge"),
                    .icon = QStringLiteral("delete"),
                    .text = QStringLiteral("Șterge"),
                    .color = QStringLiteral("red")},
         .run = &TemplateAdminScreenState::_sterge},
    };
    return table;
}

FileTile TemplateAdminScreenState::tile(const TemplateGlobal &t) const
{
    // The first arg fills %1 and %2 and the second fills %3. For example, "model.docx", "12 KB"
    // and 7 give "model.docx · 12 KB · 7 descărcări".
    QString line =
        QStringLiteral("%1 · %2 · %3 descărcări").arg(t.fisierNume, t.dimensiuneFormatata()).arg(t.downloads);
    if (t.sursaOficiala && !t.sursaOficiala->isEmpty())
        line += QStringLiteral(" · %1").arg(*t.sursaOficiala);
    // The badge is the category label shown as a chip, above one grey line.
    return {.insigna = TipuriDocument::label(t.categorie),
            .insignaChip = true,
            .titlu = t.denumire,
            .linii = {{{line, {}, QStringLiteral("grey")}}},
            .actions = actions().offeredTo(t)};
}

void TemplateAdminScreenState::_sterge(int row)
{
    const TemplateGlobal *t = recordAt(row);
    // A row outside the list gives no record, and nothing happens.
    if (!t)
        return;
    deleteConfirmed(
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
    // Row -1 opens the new-template dialog; a row that no longer resolves does nothing, so a stale
    // row never turns into a new-template dialog.
    const TemplateGlobal *t = row >= 0 ? recordAt(row) : nullptr;
    if (row >= 0 && !t)
        return;
    // A new template starts in the "cerere" category.
    const QString categorie = t ? t->categorie : QStringLiteral("cerere");
    DraftField sursa = DraftField::text(QStringLiteral("sursa"), QStringLiteral("Sursă oficială"),
                                        t ? t->sursaOficiala.value_or(QString()) : QString());
    sursa.hint = QStringLiteral("ex: https://www.edu.ro — OMEC nr. 5.154/2021");
    DraftField tags = DraftField::text(QStringLiteral("tags"), QStringLiteral("Etichete (separate prin virgulă)"),
                                       t ? t->tags.value_or(QString()) : QString());
    tags.hint = QStringLiteral("ex: elev, adeverinta, gdpr");
    DialogDraft draft{
        .title = t ? QStringLiteral("Editează template") : QStringLiteral("Template nou"),
        .width = 520,
        .fields = {FileFlows::choiceField(QStringLiteral("categorie"), QStringLiteral("Categorie *"),
                                          FileFlows::typeOptions(TipuriDocument::toate(), categorie), categorie),
                   DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire *"),
                                    t ? t->denumire : QString()),
                   DraftField::area(QStringLiteral("descriere"), QStringLiteral("Descriere"),
                                    t ? t->descriere.value_or(QString()) : QString(), 3),
                   sursa, tags,
                   FileFlows::fileField(t ? QStringLiteral("Înlocuiește (%1)").arg(t->fisierNume)
                                          : QStringLiteral("Alege fișier *"),
                                        QStringLiteral("Selectează fișierul template"), true)},
        .submitText = QStringLiteral("Salvează")};
    // nou and id are captured by value because the check and submit lambdas run after this method
    // has returned.
    const bool nou = t == nullptr;
    // Answers a map from field key to error text. The name is always required; a file is required
    // only for a new template.
    draft.check = [nou](const QVariantMap &valori) {
        QVariantMap errors =
            FileFlows::requiredText(valori, QStringLiteral("denumire"), QStringLiteral("Denumirea e obligatorie"));
        if (nou && FileFlows::pickedPath(valori).isEmpty())
            errors.insert(QStringLiteral("fisier"), QStringLiteral("Selectează un fișier"));
        return errors;
    };
    // 0 is only a filler for a new template; the nou branch never reads id.
    const int id = t ? t->id : 0;
    FileFlows::submitFromDialog(
        m_ports, this, std::move(draft),
        [nou, id](const QVariantMap &valori) {
            const QString categorie = valori.value(QStringLiteral("categorie")).toString();
            if (nou) {
                // The picked file is read from its path at submit time, not when it was chosen.
                const PickedFile fisier = FilePickerHelper::readPicked(FileFlows::pickedPath(valori));
                // Here an empty source or tag list is sent as no value, unlike an edit.
                return TemplatesService::upload(categorie, FileFlows::trimmedText(valori, QStringLiteral("denumire")),
                                                FileFlows::trimmedText(valori, QStringLiteral("descriere")),
                                                fisier.bytes, fisier.name,
                                                FileFlows::textOrNone(valori.value(QStringLiteral("sursa"))),
                                                FileFlows::textOrNone(valori.value(QStringLiteral("tags"))));
            }
            std::optional<QByteArray> bytes;
            std::optional<QString> nume;
            // With no file picked on an edit, bytes and nume stay empty and the update carries no
            // file.
            if (!FileFlows::pickedPath(valori).isEmpty()) {
                PickedFile fisier = FilePickerHelper::readPicked(FileFlows::pickedPath(valori));
                bytes = std::move(fisier.bytes);
                nume = fisier.name;
            }
            // A cleared source or tag list goes as an empty text, so that the server clears it.
            return TemplatesService::update(id, categorie, FileFlows::trimmedText(valori, QStringLiteral("denumire")),
                                            FileFlows::trimmedText(valori, QStringLiteral("descriere")), bytes, nume,
                                            FileFlows::trimmedText(valori, QStringLiteral("sursa")),
                                            FileFlows::trimmedText(valori, QStringLiteral("tags")));
        },
        true);
}
