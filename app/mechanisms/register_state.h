#pragma once

#include "mechanisms/batch_pdf_export.h"
#include "mechanisms/document_kind.h"
#include "mechanisms/list_screen_state.h"
#include "models/modul_contract.h"
#include "screens/register_rules.h"
#include "services/register_endpoints.h"
#include "services/worker_thread.h"

#include <QTimer>
#include <QVariantList>
#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

// What a register's view binds to: the filter chips, the selected filter, its texts, and the
// actions of its cards and of its "+" button.
class RegisterListState : public ListScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use ContracteListScreenState, ProceseVerbaleListScreenState or AdreseListScreenState")
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)
    Q_PROPERTY(QString filtru READ filtru WRITE setFiltru NOTIFY filtruChanged)
    Q_PROPERTY(QString cautareHint READ cautareHint CONSTANT)
    Q_PROPERTY(QString textGol READ textGol CONSTANT)
    Q_PROPERTY(QString textGenerare READ textGenerare CONSTANT)
    Q_PROPERTY(BatchPdfExport *exportPdf READ exportPdf CONSTANT)

public:
    // One filter chip (`_chip`): its label, its filter value and an optional icon name.
    struct Chip {
        QString label;
        QString value;
        QString icon;
    };

    // Label, value and icon of each chip, in order.
    [[nodiscard]] QVariantList chips() const;
    [[nodiscard]] QString filtru() const { return m_filtru; }
    // Selecting a chip lists what it selects, still narrowed by the search text.
    void setFiltru(const QString &filtru);
    [[nodiscard]] QString cautareHint() const { return m_texte.cautareHint; }
    [[nodiscard]] QString textGol() const { return m_texte.textGol; }

    // The "+" button: the form page for a new document; the list reloads when it saves.
    Q_INVOKABLE virtual void _adauga() = 0;
    // A tapped card: the document's detail page; the list reloads whenever it closes.
    Q_INVOKABLE virtual void _deschide(int row) = 0;
    // A card's duplicate button: the dialog, then the copy with the source's modules.
    Q_INVOKABLE virtual void _duplica(int row) = 0;
    // "Exportă PDF-urile": the PDFs of the documents listed now, after the chip and the search.
    Q_INVOKABLE virtual void _exportaPdf() = 0;
    [[nodiscard]] BatchPdfExport *exportPdf() { return &m_export; }
    // The name of a register's action that makes its documents in one go; empty when it has
    // none.
    [[nodiscard]] virtual QString textGenerare() const { return {}; }
    Q_INVOKABLE virtual void _genereaza() {}

    // The pages of the register's documents and the arguments that open one on a row's
    // document: its record in JSON form.
    [[nodiscard]] virtual QString paginaFormular() const = 0;
    [[nodiscard]] virtual QString paginaDetalii() const = 0;
    [[nodiscard]] virtual QVariantMap argumente(int row) const = 0;

Q_SIGNALS:
    void filtruChanged();

protected:
    struct Texte {
        QString cautareHint;
        QString textGol;
        QList<Chip> chips;
    };
    RegisterListState(Ports ports, const DocumentKind &document, Texte texte, QObject *parent);

    // The screen is still shown when the load fails on a malformed answer: it says so.
    void incarcareEsuata(const QString &eroare) override;
    // Opens a page and reloads when it closes with a result that asks for it.
    QCoro::Task<> deschidePagina(QString pagina, QVariantMap argumente, bool doarLaSalvare);
    // Creates the copy a duplicate dialog was confirmed with and gives it the source's modules;
    // the list reloads once the copy exists, whatever becomes of its modules.
    QCoro::Task<> creeazaCopia(QCoro::Task<Envelope> adaugare, std::function<QCoro::Task<Envelope>()> moduleSursa,
                               std::function<QCoro::Task<Envelope>(int, QList<ModulOrdine>)> seteazaModule,
                               QString succes);
    // Builds the cards of the loaded records again, as of the clock's moment.
    virtual void refaCardurile() = 0;
    // The cards were just built as of this day: they are built again once the clock reaches
    // the next one, since a contract's derived status changes with the day.
    void urmaresteZiua(QDate ziCardurilor);

private:
    Texte m_texte;
    QString m_filtru = QStringLiteral("toate");
    QTimer m_ziNoua;
    QDate m_ziCardurilor;
    BatchPdfExport m_export;
};

// What a duplicate dialog offers and how its answer becomes the copy.
template<typename Record>
struct Duplicare {
    DialogDraft dialog;
    std::function<Record(const QVariantMap &)> copie;
    // The green message once the copy exists.
    std::function<QString(const QVariantMap &)> succes;
};

// One kind of register document: its backend calls, its pages, its cards and its duplicate.
// `data`, `numar` and `card` run on a worker thread while a load is read: they read nothing but
// their arguments.
template<typename Record>
struct RegisterKind {
    QCoro::Task<QList<Record>> (*incarca)();
    QCoro::Task<Envelope> (*adauga)(Record);
    QCoro::Task<Envelope> (*sterge)(int);
    // Its pages, the key they receive the record under and its modules' calls.
    const DocumentKind *document;
    // The list's order: the date text, newest first, then the number order.
    QString (*data)(const Record &);
    QString (*numar)(const Record &);
    ListCard (*card)(const Record &, const QDateTime &now);
    StergereTexte (*stergere)(const Record &);
    // The dialog for a copy of `sursa` offered on `azi`, or why none can be offered.
    std::variant<Duplicare<Record>, QString> (*duplicare)(const Record &sursa, QDate azi);
};

// The module order list of a document's attached modules as the backend lists them, in that
// order; an element without `modul_id` names its module by `id`.
[[nodiscard]] QList<ModulOrdine> ordineModule(const QJsonArray &module);
// The id the backend gave a new record: `data.id`, else the answer's own `id`.
[[nodiscard]] std::optional<int> idNou(const Envelope &answer);

// A register of one kind of document: loaded once, then filtered by chip and search text and
// sorted locally; its cards open the detail page, duplicate and delete drafts.
template<typename Record>
class RegisterOf : public RegisterListState {
public:
    [[nodiscard]] const QList<Record> &records() const { return m_records; }
    [[nodiscard]] const Record &recordAt(int row) const { return m_records.at(m_model.recordAt(row)); }
    // Replaces the records, as a load does, in the register's order.
    void setRecords(QList<Record> records);
    void refaCardurile() override;

    // The answer is read, ordered and made into cards on a worker thread, then shown at once.
    void _incarca() override
    {
        load<Listare>(listat(&m_kind, m_kind.incarca(), m_ports.now()),
                      [this](Listare listare) { arata(std::move(listare)); });
    }
    void _adauga() override { deschidePagina(m_kind.document->pages.form.name, {}, true); }
    void _deschide(int row) override;
    [[nodiscard]] QString paginaFormular() const override { return m_kind.document->pages.form.name; }
    [[nodiscard]] QString paginaDetalii() const override { return m_kind.document->pages.detail.name; }
    [[nodiscard]] QVariantMap argumente(int row) const override;
    void _duplica(int row) override;
    void _sterge(int row) override;
    void _exportaPdf() override;

protected:
    RegisterOf(Ports ports, const RegisterKind<Record> &kind, Texte texte, QObject *parent)
        : RegisterListState(ports, *kind.document, std::move(texte), parent), m_kind(kind)
    {}

private:
    // The records in the register's order and their cards as of `acum`.
    struct Listare {
        QList<Record> records;
        QList<ListCard> cards;
        QDateTime acum;
    };
    [[nodiscard]] static Listare listare(const RegisterKind<Record> &kind, QList<Record> records, QDateTime acum);
    [[nodiscard]] static QList<ListCard> carduri(const RegisterKind<Record> &kind, const QList<Record> &records,
                                                 const QDateTime &acum);
    // The loaded records made into a listing on a worker thread: 20,000 contracts take longer
    // than many frames. Made outside the coroutine that awaits it (see worker_thread.h).
    [[nodiscard]] static QFuture<Listare> listareOnWorkerThread(const RegisterKind<Record> *kind, QList<Record> records,
                                                                QDateTime acum);
    [[nodiscard]] static QCoro::Task<Listare> listat(const RegisterKind<Record> *kind,
                                                     QCoro::Task<QList<Record>> request, QDateTime acum);
    // Shows a listing: the card model is reset once.
    void arata(Listare listare);
    // The duplicate dialog of `sursa`, then the copy it was confirmed with.
    QCoro::Task<> duplica(Record sursa, Duplicare<Record> plan);

    const RegisterKind<Record> &m_kind;
    QList<Record> m_records;
};

template<typename Record>
void RegisterOf<Record>::setRecords(QList<Record> records)
{
    arata(listare(m_kind, std::move(records), m_ports.now()));
}

template<typename Record>
typename RegisterOf<Record>::Listare RegisterOf<Record>::listare(const RegisterKind<Record> &kind,
                                                                 QList<Record> records, QDateTime acum)
{
    // The order's keys are read once per document, not once per comparison.
    struct Cheie {
        QString data;
        RegisterRules::NumarOrdonat numar;
        qsizetype index;
    };
    std::vector<Cheie> chei;
    chei.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        chei.push_back({kind.data(records.at(i)), RegisterRules::NumarOrdonat(kind.numar(records.at(i))), i});
    // Mixed numbers and texts need not order consistently; a stable merge sort stays safe.
    std::stable_sort(chei.begin(), chei.end(), [](const Cheie &a, const Cheie &b) {
        if (a.data != b.data)
            return a.data > b.data;
        return RegisterRules::numarInainte(a.numar, b.numar);
    });
    Listare listare{.acum = std::move(acum)};
    listare.records.reserve(records.size());
    for (const Cheie &cheie : chei)
        listare.records.append(std::move(records[cheie.index]));
    listare.cards = carduri(kind, listare.records, listare.acum);
    return listare;
}

template<typename Record>
QList<ListCard> RegisterOf<Record>::carduri(const RegisterKind<Record> &kind, const QList<Record> &records,
                                            const QDateTime &acum)
{
    QList<ListCard> cards;
    cards.reserve(records.size());
    for (const Record &record : records)
        cards.append(kind.card(record, acum));
    return cards;
}

template<typename Record>
QFuture<typename RegisterOf<Record>::Listare>
RegisterOf<Record>::listareOnWorkerThread(const RegisterKind<Record> *kind, QList<Record> records, QDateTime acum)
{
    return startOnWorkerThread<Listare>([kind, records = std::move(records), acum = std::move(acum)]() mutable {
        return listare(*kind, std::move(records), std::move(acum));
    });
}

template<typename Record>
QCoro::Task<typename RegisterOf<Record>::Listare>
RegisterOf<Record>::listat(const RegisterKind<Record> *kind, QCoro::Task<QList<Record>> request, QDateTime acum)
{
    QList<Record> records = co_await std::move(request);
    co_return co_await listareOnWorkerThread(kind, std::move(records), std::move(acum));
}

template<typename Record>
void RegisterOf<Record>::arata(Listare listare)
{
    // What was shown before is freed off the window's thread.
    QList<Record> inainte = std::exchange(m_records, std::move(listare.records));
    QList<ListCard> carduriInainte = m_model.setCards(std::move(listare.cards));
    freeOnWorkerThread(std::make_pair(std::move(inainte), std::move(carduriInainte)));
    urmaresteZiua(listare.acum.date());
}

template<typename Record>
void RegisterOf<Record>::refaCardurile()
{
    const QDateTime acum = m_ports.now();
    freeOnWorkerThread(m_model.setCards(carduri(m_kind, m_records, acum)));
    urmaresteZiua(acum.date());
}

template<typename Record>
QVariantMap RegisterOf<Record>::argumente(int row) const
{
    if (m_model.recordAt(row) < 0)
        return {};
    return {{m_kind.document->argument, recordAt(row).toDisplayJson().toVariantMap()}};
}

template<typename Record>
void RegisterOf<Record>::_deschide(int row)
{
    if (m_model.recordAt(row) < 0)
        return;
    QVariantMap detalii = argumente(row);
    detalii.insert(QStringLiteral("titlu"), m_model.cardAt(row).titlu);
    deschidePagina(m_kind.document->pages.detail.name, detalii, false);
}

template<typename Record>
void RegisterOf<Record>::_sterge(int row)
{
    // Only drafts are deleted, whatever asks.
    if (m_model.recordAt(row) < 0 || !m_model.cardAt(row).stergibil)
        return;
    const Record &record = recordAt(row);
    deleteConfirmed(record.id, m_kind.sterge, m_kind.stergere(record));
}

template<typename Record>
void RegisterOf<Record>::_exportaPdf()
{
    QList<DocumentRecord> listate;
    for (int row = 0; row < m_model.rowCount(); ++row)
        listate.append(recordAt(row));
    exportPdf()->porneste(std::move(listate));
}

template<typename Record>
void RegisterOf<Record>::_duplica(int row)
{
    if (m_model.recordAt(row) < 0)
        return;
    const Record sursa = recordAt(row);
    std::variant<Duplicare<Record>, QString> plan = m_kind.duplicare(sursa, m_ports.today());
    if (const QString *eroare = std::get_if<QString>(&plan)) {
        m_ports.messenger->show(*eroare, MessageKind::Error);
        return;
    }
    duplica(sursa, std::get<Duplicare<Record>>(std::move(plan)));
}

template<typename Record>
QCoro::Task<> RegisterOf<Record>::duplica(Record sursa, Duplicare<Record> plan)
{
    QPointer<RegisterOf> guard(this);
    const std::optional<QVariantMap> valori = co_await m_ports.dialogs->editDraft(plan.dialog);
    if (!valori || !guard)
        co_return;
    std::function<QCoro::Task<Envelope>()> moduleSursa;
    if (sursa.id)
        moduleSursa = [module = m_kind.document->module, id = *sursa.id] { return module(id); };
    co_await creeazaCopia(m_kind.adauga(plan.copie(*valori)), moduleSursa, m_kind.document->seteazaModule,
                          plan.succes(*valori));
}
