/*
 * Keeps the modules attached to a document as a JSON array (m_entries), together with the module
 * catalogue, and lets the user attach, detach and reorder them. Each change goes through schedule
 * into m_queue, and runQueue runs the changes one at a time. A change sends the whole order list
 * through seteazaModule and then reloads, except a successful move, which keeps its local list.
 * m_generation rises before each change, so a load that started earlier drops its answer. After a
 * failed load m_loaded is false, and runQueue then drops the changes still waiting.
 */
#include "mechanisms/attached_modules.h"

#include "models/app_error.h"
#include "models/json_fields.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

// An attached entry names its module by `modul_id`, or by `id` when that is missing.
int modulIdOf(const QJsonObject &entry)
{
    // A missing or null `modul_id` falls back to `id`: {"id":7} gives 7, while
    // {"modul_id":3,"id":7} gives 3.
    const QJsonValue modulId = entry.value(QStringLiteral("modul_id"));
    return JsonFields::intOrZero(entry, modulId.isUndefined() || modulId.isNull() ? QStringLiteral("id")
                                                                                  : QStringLiteral("modul_id"));
}

// The index of the first entry for the module, or -1 when no entry has it.
int positionOf(const QJsonArray &entries, int modulId)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (modulIdOf(entries.at(i).toObject()) == modulId)
            return int(i);
    }
    return -1;
}

// The order list of the entries as shown, numbered from 0.
QList<ModulOrdine> shownOrder(const QJsonArray &entries)
{
    // Module ids paired with their position in the array: entries for modules 5 and 2 give (5, 0)
    // and (2, 1).
    QList<ModulOrdine> order;
    for (const QJsonValue entry : entries)
        order.append({modulIdOf(entry.toObject()), int(order.size())});
    return order;
}

// The catalogue modules not attached yet, in catalogue order.
QList<ModulContract> notAttached(const QList<ModulContract> &catalogue, const QJsonArray &entries)
{
    QSet<int> attached;
    for (const QJsonValue entry : entries)
        attached.insert(modulIdOf(entry.toObject()));
    QList<ModulContract> offered;
    for (const ModulContract &modul : catalogue) {
        // Catalogue modules without an id are never offered.
        if (modul.id && !attached.contains(*modul.id))
            offered.append(modul);
    }
    return offered;
}

// The add dialog's entries: the module's catalogue position, title and excerpt.
ListChoice catalogueChoice(const QList<ModulContract> &offered)
{
    ListChoice choice;
    choice.title = QString::fromUtf8("Adaugă modul");
    for (const ModulContract &modul : offered)
        choice.entries.append({QString::number(modul.ordine), modul.titlu, AttachedModules::excerpt(modul.continut)});
    return choice;
}

// The attached entries an answer holds (an empty list when it holds none), or why it holds
// none that can be trusted.
std::variant<QJsonArray, QString> entriesIn(const Envelope &answer)
{
    const QJsonValue data = answer.data();
    // A successful answer with an array yields that array, and one with null or no data yields an
    // empty array. Any other data gives the generic message, and a failed answer gives the
    // server's message or the generic one.
    if (answer.success() && (data.isArray() || data.isNull() || data.isUndefined()))
        return data.toArray();
    return !answer.success() ? answer.messageOr(QString::fromUtf8("Modulele nu au putut fi încărcate"))
                             : QString::fromUtf8("Modulele nu au putut fi încărcate");
}

// An already finished task, returned by the non-coroutine functions detach and moveModule when
// they have nothing to send.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

AttachedModules::AttachedModules(Ports ports, const DocumentKind &kind, std::function<std::optional<int>()> documentId,
                                 QObject *parent)
    : QObject(parent), m_ports(ports), m_kind(kind), m_documentId(std::move(documentId))
{}

QString AttachedModules::excerpt(const QString &continut)
{
    // Content over 60 characters keeps its first 60 and gains "...": 75 characters become 63, and
    // exactly 60 stay unchanged.
    return continut.size() > 60 ? continut.left(60) + QStringLiteral("...") : continut;
}

QCoro::Task<> AttachedModules::load()
{
    const std::optional<int> id = m_documentId();
    if (!id)
        co_return;
    QPointer<AttachedModules> guard(this);
    // Captured before any request, so the check below can see whether a change started meanwhile.
    const int generation = m_generation;
    setLoading(true);
    const Envelope attached = co_await m_kind.module(*id);
    if (!guard)
        co_return;
    std::optional<QList<ModulContract>> catalogue;
    try {
        // Fetched after the attached list. An AppError here does not spoil the list, which comes
        // back through the Envelope.
        catalogue = co_await m_kind.catalog();
    } catch (const AppError &) {
        // The catalogue stays as it was; the add dialog offers what it knew.
    }
    if (!guard)
        co_return;
    // A change made while this load was on its way has a newer list coming.
    if (generation == m_generation) {
        // On error the previous entries stay, and m_loaded becomes false until a later load
        // succeeds.
        std::variant<QJsonArray, QString> entries = entriesIn(attached);
        if (QJsonArray *list = std::get_if<QJsonArray>(&entries)) {
            setEntries(std::move(*list));
            setError(std::nullopt);
        } else {
            setError(std::get<QString>(entries));
        }
        if (catalogue)
            m_catalogue = std::move(*catalogue);
    }
    // Loading ends even when the answer was dropped as stale.
    setLoading(false);
}

void AttachedModules::setEntries(QJsonArray entries)
{
    // Emits even when the list is unchanged.
    m_entries = std::move(entries);
    Q_EMIT entriesChanged();
}

void AttachedModules::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void AttachedModules::setError(std::optional<QString> error)
{
    // Loaded exactly when there is no error, with one signal covering both fields.
    const bool loaded = !error;
    const QString text = error.value_or(QString());
    if (m_loaded == loaded && m_error == text)
        return;
    m_loaded = loaded;
    m_error = text;
    Q_EMIT loadedChanged();
}

void AttachedModules::schedule(Change change)
{
    // Read before the append: only a call that finds the writer not busy starts runQueue, and a
    // loop already running picks the new change up itself.
    const bool wasBusy = busy();
    m_queue.append(std::move(change));
    if (!wasBusy) {
        Q_EMIT busyChanged();
        runQueue();
    }
}

QCoro::Task<> AttachedModules::runQueue()
{
    QPointer<AttachedModules> guard(this);
    m_running = true;
    while (!m_queue.isEmpty()) {
        // A change waiting behind one whose reload failed would send a list the server may no
        // longer hold.
        if (!m_loaded) {
            m_queue.clear();
            break;
        }
        const Change next = m_queue.takeFirst();
        // Raised before each change, so a load already in flight drops its now outdated answer.
        ++m_generation;
        // Awaited fully, including its reload, before the next change starts.
        co_await next();
        if (!guard)
            co_return;
    }
    m_running = false;
    Q_EMIT busyChanged();
}

void AttachedModules::offerCatalogue()
{
    // Nothing is offered while the last load failed.
    if (!m_loaded)
        return;
    // The dialog waits for the change on its way, so that it offers what is really free.
    schedule([this] { return chooseFromCatalogue(); });
}

QCoro::Task<> AttachedModules::chooseFromCatalogue()
{
    // An empty catalogue shows the configured warning for 5000 ms. Without such a text it falls
    // through, finds nothing to offer and shows the info message.
    if (m_catalogue.isEmpty() && !m_kind.detail.catalogGol.isEmpty()) {
        m_ports.messenger->show(m_kind.detail.catalogGol, MessageKind::Warning, 5000);
        co_return;
    }
    const QList<ModulContract> offered = notAttached(m_catalogue, m_entries);
    if (offered.isEmpty()) {
        m_ports.messenger->show(QString::fromUtf8("Toate modulele sunt deja atașate"), MessageKind::Info);
        co_return;
    }
    QPointer<AttachedModules> guard(this);
    const std::optional<int> chosen = co_await m_ports.dialogs->chooseEntry(catalogueChoice(offered));
    // The answer must index into `offered`: 3 with three modules offered is ignored.
    if (!guard || !chosen || *chosen < 0 || *chosen >= offered.size())
        co_return;
    // notAttached offers only modules with an id, so dereferencing it here holds.
    co_await attach(*offered.at(*chosen).id);
}

QCoro::Task<> AttachedModules::attach(int modulId)
{
    QJsonArray entries = m_entries;
    // The new entry carries only its module id and goes last; the reload then brings the server's
    // full entries.
    entries.append(QJsonObject{{QStringLiteral("modul_id"), modulId}});
    return sendOrder(std::move(entries), true);
}

void AttachedModules::detachAt(int position)
{
    // This path schedules without asking the user; detachConfirmed asks first.
    if (!m_loaded || position < 0 || position >= m_entries.size())
        return;
    // The id is captured now and its position found only when the change runs, because earlier
    // changes in the queue may move it.
    const int modulId = modulIdOf(m_entries.at(position).toObject());
    schedule([this, modulId] { return detach(modulId); });
}

QCoro::Task<> AttachedModules::detach(int modulId)
{
    QJsonArray entries = m_entries;
    const int position = positionOf(entries, modulId);
    // A module already gone by then is left alone, with nothing sent.
    if (position < 0)
        return nothing();
    entries.removeAt(position);
    return sendOrder(std::move(entries), true);
}

void AttachedModules::detachConfirmed(int position)
{
    // m_loaded is not checked here; a scheduled detach is dropped by runQueue when the last load
    // failed.
    if (position < 0 || position >= m_entries.size())
        return;
    const QJsonObject entry = m_entries.at(position).toObject();
    // The module is named by its id: the list may change while the question is shown.
    confirmDetach(modulIdOf(entry), entry.value(QStringLiteral("titlu")).toString());
}

QCoro::Task<> AttachedModules::confirmDetach(int modulId, QString titlu)
{
    QPointer<AttachedModules> guard(this);
    const bool confirmat = co_await m_ports.dialogs->confirm(
        QString::fromUtf8("Elimină modul"), QString::fromUtf8("Sigur doriți să eliminați modulul \"%1\"?").arg(titlu),
        QStringLiteral("Nu"), QString::fromUtf8("Da, elimină"), true);
    if (!guard || !confirmat)
        co_return;
    // Scheduled only after the answer, so the queue is not held while the question is shown.
    schedule([this, modulId] { return detach(modulId); });
}

void AttachedModules::move(int from, int to)
{
    // `to` is not range-checked here; moveModule clamps it.
    if (!m_loaded || from < 0 || from >= m_entries.size() || to == from)
        return;
    const int modulId = modulIdOf(m_entries.at(from).toObject());
    schedule([this, modulId, to] { return moveModule(modulId, to); });
}

QCoro::Task<> AttachedModules::moveModule(int modulId, int position)
{
    QJsonArray entries = m_entries;
    const int old = positionOf(entries, modulId);
    if (old < 0)
        return nothing();
    const QJsonValue moved = entries.takeAt(old);
    // Clamped after removal: moving within 4 entries to 10 leaves 3 others and inserts at 3, the
    // end, while -2 inserts at 0.
    entries.insert(std::clamp<qsizetype>(position, 0, entries.size()), moved);
    // Shown at once; the backend learns the order after.
    setEntries(entries);
    // No reload after success, so the list shown stays as the user arranged it.
    return sendOrder(std::move(entries), false);
}

QCoro::Task<> AttachedModules::sendOrder(QJsonArray entries, bool reload)
{
    const std::optional<int> id = m_documentId();
    // Without a document nothing is sent; a move has already changed the local list by then.
    if (!id)
        co_return;
    QPointer<AttachedModules> guard(this);
    const Envelope answer = co_await m_kind.seteazaModule(*id, shownOrder(entries));
    if (!guard)
        co_return;
    if (!answer.success())
        m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
    // A failure always reloads, which puts the server's order back in place of the local one.
    if (reload || !answer.success())
        co_await load();
}
