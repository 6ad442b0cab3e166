/*
 * Keeps the attached documents of the contract that m_contractId names, with a small dialog that
 * adds a draft and a confirmation before each delete. The ports supply the dialogs, the messenger
 * and today's date. A successful add reloads the list from ContracteService, and a delete reloads
 * it whether or not it succeeded. Each coroutine holds a QPointer guard and stops without touching
 * members when the object is destroyed during an await.
 */
#include "mechanisms/attached_documents.h"

#include "models/app_error.h"
#include "services/contracte_service.h"

#include <QPointer>

namespace {

// A document type as stored (`tip_document`) and the icon shown for it.
struct TipDocument {
    QString valoare;
    QString icon;
};

// The order of this list is the order of the dialog's choices, and the lookup order for icon().
const QList<TipDocument> &tipuriDocument()
{
    static const QList<TipDocument> tipuri{
        {QStringLiteral("proces_verbal"), QStringLiteral("checklist")},
        {QStringLiteral("act_aditional"), QStringLiteral("filePlus")},
        {QStringLiteral("declaratie"), QStringLiteral("article")},
        {QStringLiteral("anexa"), QStringLiteral("paperclip")},
        {QStringLiteral("alt_document"), QStringLiteral("file")},
    };
    return tipuri;
}

// "Document conex nou": the type, the title (required) and the number.
DialogDraft dialogDocumentNou()
{
    QVariantList tipuri;
    for (const TipDocument &tip : tipuriDocument()) {
        // A throwaway document of this type lends its tipLabel, so the dialog and the list show
        // the same label.
        DocumentConex exemplu;
        exemplu.tipDocument = tip.valoare;
        tipuri.append(
            QVariantMap{{QStringLiteral("value"), tip.valoare}, {QStringLiteral("label"), exemplu.tipLabel()}});
    }
    DialogDraft dialog;
    dialog.title = QStringLiteral("Document conex nou");
    dialog.width = 400;
    DraftField tip;
    tip.key = QStringLiteral("tip_document");
    tip.kind = DraftField::Kind::Choice;
    tip.label = QStringLiteral("Tip document");
    tip.value = QStringLiteral("proces_verbal");
    tip.options = tipuri;
    dialog.fields = {tip, DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu *"), {}),
                     DraftField::text(QStringLiteral("numar_document"), QString::fromUtf8("Număr document"), {})};
    dialog.submitText = QString::fromUtf8("Adaugă");
    // Only the title is checked, after trimming: "   " gives "Obligatoriu" under `titlu`.
    dialog.check = [](const QVariantMap &valori) {
        QVariantMap erori;
        if (valori.value(QStringLiteral("titlu")).toString().trimmed().isEmpty())
            erori.insert(QStringLiteral("titlu"), QStringLiteral("Obligatoriu"));
        return erori;
    };
    return dialog;
}

// The attached document a confirmed dialog makes: a draft dated today, without a file.
DocumentConex documentNou(int contractId, const QVariantMap &valori, QDate azi)
{
    DocumentConex document;
    document.contractId = contractId;
    document.tipDocument = valori.value(QStringLiteral("tip_document")).toString();
    document.titlu = valori.value(QStringLiteral("titlu")).toString().trimmed();
    // A number left empty is stored as an empty string, not as absent.
    document.numarDocument = valori.value(QStringLiteral("numar_document")).toString().trimmed();
    // ISO form, "yyyy-MM-dd".
    document.dataDocument = azi.toString(Qt::ISODate);
    document.status = QStringLiteral("draft");
    return document;
}

} // namespace

AttachedDocuments::AttachedDocuments(Ports ports, std::function<std::optional<int>()> contractId, QObject *parent)
    : QObject(parent), m_ports(ports), m_contractId(std::move(contractId))
{}

QVariantList AttachedDocuments::shown() const
{
    QVariantList shown;
    for (const DocumentConex &document : m_documents) {
        // Absent parts become empty strings but are still joined, so the separators stay: a label
        // "L" with no number and a date "D" gives "L •  • D".
        const QString subtitlu = QStringList{document.tipLabel(), document.numarDocument.value_or(QString()),
                                             document.dataDocument.value_or(QString())}
                                     .join(QString::fromUtf8(" • "));
        shown.append(QVariantMap{{QStringLiteral("titlu"), document.titlu},
                                 {QStringLiteral("subtitlu"), subtitlu},
                                 {QStringLiteral("icon"), icon(document.tipDocument)},
                                 {QStringLiteral("finalizat"), document.status == QStringLiteral("finalizat")}});
    }
    return shown;
}

QString AttachedDocuments::icon(const QString &tip)
{
    for (const TipDocument &known : tipuriDocument()) {
        if (known.valoare == tip)
            return known.icon;
    }
    // An unknown type shares the icon of alt_document.
    return QStringLiteral("file");
}

void AttachedDocuments::setLoading(bool loading)
{
    // The signal fires only on a real change.
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QCoro::Task<> AttachedDocuments::load()
{
    const std::optional<int> id = m_contractId();
    // Without a contract nothing is fetched, and the loading flag keeps its value.
    if (!id)
        co_return;
    QPointer<AttachedDocuments> guard(this);
    setLoading(true);
    std::optional<QList<DocumentConex>> documents;
    try {
        // An AppError leaves the list as it was; loading still turns off below.
        documents = co_await ContracteService::getDocumente(*id);
    } catch (const AppError &) {
        // Shown as it was.
    }
    if (!guard)
        co_return;
    // The list is replaced, and listChanged emitted, only when the fetch returned a value.
    if (documents) {
        m_documents = std::move(*documents);
        Q_EMIT listChanged();
    }
    setLoading(false);
}

QCoro::Task<> AttachedDocuments::add()
{
    const std::optional<int> contractId = m_contractId();
    if (!contractId)
        co_return;
    const DialogDraft dialog = dialogDocumentNou();
    QPointer<AttachedDocuments> guard(this);
    const std::optional<QVariantMap> valori = co_await m_ports.dialogs->editDraft(dialog);
    // Nothing is added when editDraft gives no values or the object is gone.
    if (!guard || !valori)
        co_return;
    const Envelope answer = co_await ContracteService::addDocument(documentNou(*contractId, *valori, m_ports.today()));
    if (!guard)
        co_return;
    // On failure the message is shown and the list is not reloaded.
    if (!answer.success()) {
        m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
        co_return;
    }
    // Reloaded so the list shows what the server now holds, the new document included.
    co_await load();
}

void AttachedDocuments::removeAt(int index)
{
    // Indexes out of range are ignored.
    if (index < 0 || index >= m_documents.size())
        return;
    // The document is passed by value, so remove keeps its copy even if a reload replaces
    // m_documents while the question is shown.
    remove(m_documents.at(index));
}

QCoro::Task<> AttachedDocuments::remove(DocumentConex document)
{
    QPointer<AttachedDocuments> guard(this);
    const QString intrebare = QString::fromUtf8("Sigur doriți să ștergeți \"%1\"?").arg(document.titlu);
    const bool confirmat =
        co_await m_ports.dialogs->confirm(QString::fromUtf8("Șterge document"), intrebare, QString::fromUtf8("Nu"),
                                          QString::fromUtf8("Da, șterge"), true);
    // A document without an id is never sent for deletion, even after the user confirms.
    if (!guard || !confirmat || !document.id)
        co_return;
    const Envelope answer = co_await ContracteService::deleteDocument(*document.id);
    if (!guard)
        co_return;
    if (!answer.success())
        m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
    // Reloaded after a failure too, so the list matches the server.
    co_await load();
}
