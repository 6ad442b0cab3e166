#pragma once

#include "mechanisms/card_list_model.h"
#include "models/app_error.h"
#include "services/envelope.h"
#include "shell/ports.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <variant>

// The texts of a confirmed deletion and of its success (an empty text shows nothing).
struct StergereTexte {
    QString titlu;
    QString intrebare;
    QString nu = QStringLiteral("Nu");
    QString da = QStringLiteral("Da, șterge");
    QString succes;
    bool succesDeLaServer = false;         // the success text is the server's message
    bool rosu = false;                     // the yes-button in red
    MessageKind esec = MessageKind::Error; // the colour of "Eroare: {eroare}"
};

// Runs a dialog until the server accepts what it was confirmed with. `submit` sends the
// confirmed values (none: they are not sent and the dialog ends); a transport error arrives as
// the refusal "Eroare: {eroare}". `answered` sees each answer while the screen is open; after a
// refusal the dialog opens again with the values as they were confirmed, so that nothing typed
// or picked is lost.
using DialogSubmit = std::function<std::optional<QCoro::Task<Envelope>>(const QVariantMap &)>;
QCoro::Task<> untilAccepted(Ports ports, QPointer<QObject> screen, DialogDraft draft, DialogSubmit submit,
                            std::function<void(const Envelope &)> answered);

// What every list screen shares with its view: the cards, the search text, loading and the
// confirmed deletion. A row is a position among the cards on screen.
class ListScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each list screen has a state of its own")
    Q_PROPERTY(CardListModel *model READ model CONSTANT)
    Q_PROPERTY(QString cautare READ cautare WRITE setCautare NOTIFY cautareChanged)

public:
    [[nodiscard]] CardListModel *model() { return &m_model; }
    [[nodiscard]] const CardListModel &cards() const { return m_model; }
    [[nodiscard]] bool loading() const { return m_model.loading(); }
    [[nodiscard]] QString cautare() const { return m_cautare; }
    // Every change of the search field filters the cards again.
    void setCautare(const QString &cautare);

    // Loads the records afresh; started when the screen is created and after every change.
    Q_INVOKABLE virtual void _incarca() = 0;
    // Shows the cards that match the search text, compared trimmed and in lower case.
    Q_INVOKABLE void _filtreaza();
    // A card's delete button: confirmed deletion of the record the row shows.
    Q_INVOKABLE virtual void _sterge(int row) = 0;
    // A dropped card: moves it before the card that was at `to`; nothing is sent.
    Q_INVOKABLE void muta(int from, int to) { m_model.move(from, to); }

Q_SIGNALS:
    void cautareChanged();

protected:
    ListScreenState(Ports ports, QObject *parent);

    // Runs a load; only the newest load's answer reaches `apply`, and a load that failed on a
    // malformed answer keeps the previous records.
    template<typename Record>
    void loadFrom(QCoro::Task<QList<Record>> request, std::function<void(QList<Record>)> apply)
    {
        load<QList<Record>>(std::move(request), std::move(apply));
    }
    // The same for a request that answers what the screen shows, built off the screen's thread
    // (a register's sorted records and their cards): `apply` hands it over in one step.
    template<typename Loaded>
    void load(QCoro::Task<Loaded> request, std::function<void(Loaded)> apply);
    // A load that failed on a malformed answer; by default nothing is said.
    virtual void incarcareEsuata(const QString &) {}
    // Asks, deletes the record with this id and reloads; says why when the backend refuses.
    void deleteConfirmed(std::optional<int> id, std::function<QCoro::Task<Envelope>(int)> sterge, StergereTexte texte);

    Ports m_ports;
    CardListModel m_model;

private:
    template<typename Loaded>
    QCoro::Task<> awaitLoad(QCoro::Task<Loaded> request, int incarcare, std::function<void(Loaded)> apply);
    QCoro::Task<> confirmAndDelete(std::optional<int> id, std::function<QCoro::Task<Envelope>(int)> sterge,
                                   StergereTexte texte);

    QString m_cautare;
    int m_incarcare = 0; // the newest load; older answers are dropped
};

template<typename Loaded>
void ListScreenState::load(QCoro::Task<Loaded> request, std::function<void(Loaded)> apply)
{
    m_model.setLoading(true);
    awaitLoad(std::move(request), ++m_incarcare, std::move(apply));
}

template<typename Loaded>
QCoro::Task<> ListScreenState::awaitLoad(QCoro::Task<Loaded> request, int incarcare, std::function<void(Loaded)> apply)
{
    QPointer<ListScreenState> guard(this);
    const auto current = [&] { return guard && m_incarcare == incarcare; };
    try {
        Loaded loaded = co_await std::move(request);
        if (current())
            apply(std::move(loaded));
    } catch (const AppError &error) {
        if (current())
            incarcareEsuata(error.text());
    }
    if (current())
        m_model.setLoading(false);
}

// A list screen whose records are added and edited in a form dialog.
class FormListState : public ListScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each list screen has a state of its own")

public:
    // The form of the record a row shows, or of a new record with row -1: its dialog keeps
    // what is typed; a save the backend refuses says why and gives the form back as filled.
    Q_INVOKABLE virtual void _formular(int row) = 0;

protected:
    using ListScreenState::ListScreenState;
};

// A list screen of one kind of record: the flows that every such screen runs, with what
// differs between screens left to the screen (its cards, its form, its backend calls).
template<typename Record>
class RecordListState : public FormListState {
public:
    // The backend calls of one kind of record; `sterge` is empty where records are not deleted.
    struct Servicii {
        QCoro::Task<QList<Record>> (*incarca)();
        QCoro::Task<Envelope> (*adauga)(Record);
        QCoro::Task<Envelope> (*actualizeaza)(Record);
        QCoro::Task<Envelope> (*sterge)(int) = nullptr;
    };

    // The records as last loaded, in the backend's order.
    [[nodiscard]] const QList<Record> &records() const { return m_records; }
    // The record that a row shows.
    [[nodiscard]] const Record &recordAt(int row) const { return m_records.at(m_model.recordAt(row)); }
    // Replaces the records, as a load does, and shows those that match the search.
    void setRecords(QList<Record> records);

    void _incarca() override;
    void _sterge(int row) override;
    void _formular(int row) override;

protected:
    RecordListState(Ports ports, Servicii servicii, QObject *parent)
        : FormListState(ports, parent), m_servicii(servicii)
    {}

    [[nodiscard]] virtual ListCard card(const Record &record) const = 0;
    // The form's dialog, filled for the record being edited or for a new record.
    [[nodiscard]] virtual DialogDraft formular(const Record *editat) const = 0;
    // The record that the form's values describe, or the message that refuses them.
    [[nodiscard]] virtual std::variant<Record, QString> dinFormular(const Record *editat,
                                                                    const QVariantMap &valori) const = 0;
    [[nodiscard]] virtual StergereTexte stergere(const Record &) const { return {}; }

private:
    using Screen = QPointer<RecordListState>;

    static QCoro::Task<Envelope> submit(const Servicii &servicii, bool existent, Record record)
    {
        return existent ? servicii.actualizeaza(std::move(record)) : servicii.adauga(std::move(record));
    }

    Servicii m_servicii;
    QList<Record> m_records;
};

template<typename Record>
void RecordListState<Record>::setRecords(QList<Record> records)
{
    m_records = std::move(records);
    QList<ListCard> cards;
    cards.reserve(m_records.size());
    for (const Record &record : std::as_const(m_records))
        cards.append(card(record));
    m_model.setCards(std::move(cards));
}

template<typename Record>
void RecordListState<Record>::_incarca()
{
    loadFrom<Record>(m_servicii.incarca(), [this](QList<Record> records) { setRecords(std::move(records)); });
}

template<typename Record>
void RecordListState<Record>::_formular(int row)
{
    if (row >= 0 && m_model.recordAt(row) < 0)
        return;
    std::optional<Record> editat;
    if (row >= 0)
        editat = recordAt(row);
    DialogDraft draft = formular(editat ? &*editat : nullptr);
    // The state's own rules refuse the values while the dialog stays open.
    draft.check = [screen = Screen(this), editat](const QVariantMap &valori) {
        if (!screen)
            return QVariantMap();
        auto built = screen->dinFormular(editat ? &*editat : nullptr, valori);
        const QString *refuz = std::get_if<QString>(&built);
        if (!refuz)
            return QVariantMap();
        screen->m_ports.messenger->show(*refuz, MessageKind::Error);
        return QVariantMap{{QString(), *refuz}};
    };
    DialogSubmit save = [screen = Screen(this), servicii = m_servicii,
                         editat](const QVariantMap &valori) -> std::optional<QCoro::Task<Envelope>> {
        auto built = screen->dinFormular(editat ? &*editat : nullptr, valori);
        if (!std::holds_alternative<Record>(built))
            return std::nullopt;
        return submit(servicii, editat.has_value(), std::get<Record>(std::move(built)));
    };
    // Every answer reloads; a refused save also says why.
    auto answered = [screen = Screen(this), ports = m_ports](const Envelope &answer) {
        screen->_incarca();
        if (!answer.success())
            ports.messenger->show(answer.errorMessage(), MessageKind::Error);
    };
    untilAccepted(m_ports, this, std::move(draft), std::move(save), std::move(answered));
}

template<typename Record>
void RecordListState<Record>::_sterge(int row)
{
    if (!m_servicii.sterge || m_model.recordAt(row) < 0)
        return;
    const Record &record = recordAt(row);
    deleteConfirmed(record.id, m_servicii.sterge, stergere(record));
}
