/*
 * Serves messages, navigation and dialogs to C++ states by turning each call into a signal for the
 * QML shell, then handing back as a coroutine the answer the shell later delivers. Each push and
 * each dialog takes a number from m_nextRequest. The shell answers through answer with that
 * number, which stores the value in m_answers and resumes the coroutine parked in m_askers from
 * the event loop. m_pushed mirrors the page stack, so pops and root replacements can answer every
 * page they close.
 */
#include "shell/qml_ports.h"

#include "mechanisms/edit_cycle.h"
#include "shell/page_registry.h"

#include <QFileInfo>

#include <QLoggingCategory>

QmlPorts::QmlPorts(QObject *parent) : QObject(parent) {}

QmlPorts *QmlPorts::instance()
{
    // Created on first use and given no parent, so C++ and QML share this one object for the whole
    // process.
    static QmlPorts *ports = new QmlPorts();
    return ports;
}

QmlPorts *QmlPorts::create(QQmlEngine *, QJSEngine *)
{
    // QML must not delete the singleton it is handed, because C++ keeps using the same pointer.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void QmlPorts::show(const QString &text, MessageKind kind, int durationMs)
{
    // MessageKind's order gives the numbers QML receives: Success 0, Error 1, Warning 2, Info 3.
    Q_EMIT messageRequested(text, int(kind), durationMs);
}

void QmlPorts::message(const QString &text, int kind, int durationMs)
{
    Q_EMIT messageRequested(text, kind, durationMs);
}

void QmlPorts::replaceRoot(const QString &page)
{
    // The pages above the old root go with it; their openers hear that they closed.
    while (!m_pushed.isEmpty())
        answer(m_pushed.takeLast(), QVariant());
    // Openers are answered top first with an invalid value. No popRequested is sent for those
    // pages, only the root replacement.
    Q_EMIT replaceRootRequested(page);
}

QCoro::Task<QVariant> QmlPorts::push(QString page, QVariantMap arguments)
{
    const std::optional<QUrl> view = PageRegistry::viewOf(page);
    // An unregistered name is logged and answered at once with an invalid value. It uses no
    // request number and leaves the stack untouched.
    if (!view) {
        qCritical("Scrivela: no page is registered as \"%s\"", qUtf8Printable(page));
        co_return QVariant();
    }
    const int request = m_nextRequest++;
    // The number is recorded before the signal, so a page that closes while the shell is still
    // handling the push is found by pop.
    m_pushed.append(request);
    arguments.insert(QString::fromLatin1("pagina"), request);
    Q_EMIT pushRequested(page, *view, arguments);
    // If the answer arrived before this point, the awaiter finds it stored and does not suspend.
    co_return co_await awaitAnswer(request);
}

void QmlPorts::pop(int pagina, const QVariant &result)
{
    const qsizetype at = m_pushed.indexOf(pagina);
    // A number not on the stack, such as a page already closed by an earlier pop or by a root
    // replacement, is ignored.
    if (at < 0)
        return;
    // Example: with m_pushed 3, 5, 8, pop(5, r) removes 8, asks QML to pop it and answers it with
    // nothing. It then removes 5 and answers it with r, leaving 3.
    while (m_pushed.size() > at + 1) {
        const int above = m_pushed.takeLast();
        Q_EMIT popRequested(above);
        answer(above, QVariant());
    }
    Q_EMIT popRequested(m_pushed.takeLast());
    answer(pagina, result);
}

void QmlPorts::answer(int request, const QVariant &value)
{
    // The value is stored first, so an asker that has not suspended yet finds it in await_ready
    // instead of waiting.
    m_answers.insert(request, value);
    // The asker goes on from the event loop, not from inside the dialog or page that answered.
    QMetaObject::invokeMethod(
        this,
        [this, request] {
            // take removes the handle, so each asker resumes once. There is none when the asker
            // found the answer already stored and never suspended.
            if (const std::coroutine_handle<> asker = m_askers.take(request))
                asker.resume();
        },
        Qt::QueuedConnection);
}

// Each answer is kept under its request until the asker takes it, so answers that arrive
// together (two pages popped at once) are never lost or delivered twice.
struct QmlPorts::AnswerAwaiter {
    QmlPorts *ports;
    int request;
    bool await_ready() const { return ports->m_answers.contains(request); }
    // The handle stays parked under the request until answer's queued call resumes it.
    void await_suspend(std::coroutine_handle<> asker) { ports->m_askers.insert(request, asker); }
    // take removes the answer, so m_answers holds only answers not yet read.
    QVariant await_resume() { return ports->m_answers.take(request); }
};

QCoro::Task<QVariant> QmlPorts::awaitAnswer(int request)
{
    co_return co_await AnswerAwaiter{this, request};
}

QCoro::Task<QVariant> QmlPorts::ask(QString kind, QVariantMap parameters)
{
    const int request = m_nextRequest++;
    // The signal goes out before the wait begins; m_nextRequest only grows, so no number is
    // reused.
    Q_EMIT dialogRequested(request, kind, parameters);
    co_return co_await awaitAnswer(request);
}

// Braced lists cannot be built inside coroutines with g++ 12, so each dialog builds its
// parameters here and hands the answer to a small coroutine that reads it.
namespace {

QCoro::Task<bool> readBool(QCoro::Task<QVariant> answer)
{
    // An invalid answer, which is how a dismissal arrives, converts to false.
    co_return (co_await std::move(answer)).toBool();
}

QCoro::Task<std::optional<QDate>> readDate(QCoro::Task<QVariant> answer)
{
    // A value that is not a date, a dismissal included, gives an invalid QDate and so nothing.
    const QDate date = (co_await std::move(answer)).toDate();
    co_return date.isValid() ? std::optional(date) : std::nullopt;
}

QCoro::Task<std::optional<int>> readPosition(QCoro::Task<QVariant> answer)
{
    const QVariant value = co_await std::move(answer);
    bool ok = false;
    // toInt's ok flag is false for an invalid or non-numeric value, so a dismissal is not read as
    // position 0.
    const int position = value.toInt(&ok);
    co_return ok &&value.isValid() ? std::optional(position) : std::nullopt;
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> readRange(QCoro::Task<QVariant> answer)
{
    const QVariantList value = (co_await std::move(answer)).toList();
    // Only a list of exactly two valid dates counts as a choice; anything else counts as
    // cancelled.
    if (value.size() != 2 || !value[0].toDate().isValid() || !value[1].toDate().isValid())
        co_return std::nullopt;
    co_return std::pair(value[0].toDate(), value[1].toDate());
}

QCoro::Task<QList<QUrl>> readFiles(QCoro::Task<QVariant> answer)
{
    const QUrl url = (co_await std::move(answer)).toUrl();
    QList<QUrl> files;
    // At most one file is returned; an empty or invalid URL gives an empty list.
    if (url.isValid() && !url.isEmpty())
        files.append(url);
    co_return files;
}

// A draft's dates travel to QML as "yyyy-MM-dd" texts, so that no time zone can move them.
const QString isoDate = QStringLiteral("yyyy-MM-dd");

QString draftKindName(DraftField::Kind kind)
{
    switch (kind) {
    case DraftField::Kind::Text:
        return QStringLiteral("text");
    case DraftField::Kind::Multiline:
        return QStringLiteral("multiline");
    case DraftField::Kind::Date:
        return QStringLiteral("date");
    case DraftField::Kind::Choice:
        return QStringLiteral("choice");
    case DraftField::Kind::Note:
        return QStringLiteral("note");
    case DraftField::Kind::File:
        return QStringLiteral("file");
    case DraftField::Kind::Password:
        return QStringLiteral("password");
    }
    // Reached only for a value outside the enumerators, which yields an empty kind name.
    return {};
}

QVariantMap draftParameters(const DialogDraft &draft)
{
    QVariantList fields;
    for (const DraftField &field : draft.fields) {
        // Only date values are rewritten as yyyy-MM-dd text; other values go as they are.
        const bool date = field.kind == DraftField::Kind::Date;
        // Every key is sent for every kind of field. An invalid first or last date becomes an
        // empty text.
        fields.append(QVariantMap{
            {QStringLiteral("key"), field.key},
            {QStringLiteral("kind"), draftKindName(field.kind)},
            {QStringLiteral("label"), field.label},
            {QStringLiteral("value"), date ? QVariant(field.value.toDate().toString(isoDate)) : field.value},
            {QStringLiteral("first"), field.first.toString(isoDate)},
            {QStringLiteral("last"), field.last.toString(isoDate)},
            {QStringLiteral("options"), field.options},
            {QStringLiteral("half"), field.half},
            {QStringLiteral("lines"), field.lines},
            {QStringLiteral("hint"), field.hint},
            {QStringLiteral("dateSeparator"), field.dateSeparator},
            {QStringLiteral("icon"), field.icon},
            {QStringLiteral("tint"), field.tint},
            {QStringLiteral("filters"), field.filters},
            {QStringLiteral("pickTitle"), field.pickTitle},
            {QStringLiteral("showSize"), field.showSize},
        });
    }
    return {{QStringLiteral("title"), draft.title},
            {QStringLiteral("width"), draft.width},
            {QStringLiteral("height"), draft.height},
            {QStringLiteral("icon"), draft.icon},
            {QStringLiteral("iconColor"), draft.iconColor},
            {QStringLiteral("cancelText"), draft.cancelText},
            {QStringLiteral("submitText"), draft.submitText},
            {QStringLiteral("destructive"), draft.destructive},
            {QStringLiteral("fields"), fields}};
}

// The values as the state reads them: dates as QDate again.
QVariantMap draftValues(QVariantMap values, const QList<DraftField> &fields)
{
    // A date field's yyyy-MM-dd text becomes a QDate again, and text in any other form gives an
    // invalid QDate. Date keys the dialog did not send stay absent.
    for (const DraftField &field : fields) {
        if (field.kind == DraftField::Kind::Date && values.contains(field.key))
            values.insert(field.key, QDate::fromString(values.value(field.key).toString(), isoDate));
        // A picked file comes as the file dialog's URL.
        const QUrl url(values.value(field.key).toString());
        // Only file URLs are turned into local paths; any other value of a File field is kept as
        // it came.
        if (field.kind == DraftField::Kind::File && url.isLocalFile())
            values.insert(field.key, url.toLocalFile());
    }
    return values;
}

QCoro::Task<std::optional<QVariantMap>> readDraft(QCoro::Task<QVariant> answer, QList<DraftField> fields)
{
    const QVariant value = co_await std::move(answer);
    // An invalid or null value means the dialog was cancelled or dismissed. Otherwise the map
    // holds the confirmed values.
    if (!value.isValid() || value.isNull())
        co_return std::nullopt;
    co_return draftValues(value.toMap(), fields);
}

QCoro::Task<std::optional<QUrl>> readFile(QCoro::Task<QVariant> answer)
{
    const QUrl url = (co_await std::move(answer)).toUrl();
    co_return url.isValid() && !url.isEmpty() ? std::optional(url) : std::nullopt;
}

} // namespace

QCoro::Task<bool> QmlPorts::confirm(QString title, QString text, QString noText, QString yesText, bool destructive)
{
    return readBool(ask(QStringLiteral("confirm"), {{QStringLiteral("title"), title},
                                                    {QStringLiteral("text"), text},
                                                    {QStringLiteral("noText"), noText},
                                                    {QStringLiteral("yesText"), yesText},
                                                    {QStringLiteral("destructive"), destructive}}));
}

QCoro::Task<std::optional<QDate>> QmlPorts::chooseDate(QDate initial, QDate first, QDate last)
{
    return readDate(
        ask(QStringLiteral("date"),
            {{QStringLiteral("initial"), initial}, {QStringLiteral("first"), first}, {QStringLiteral("last"), last}}));
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>>
QmlPorts::chooseDateRange(std::optional<std::pair<QDate, QDate>> initial, QDate first, QDate last)
{
    // start and end are sent only when an initial range is given; without one, QML gets just the
    // limits.
    QVariantMap parameters{{QStringLiteral("first"), first}, {QStringLiteral("last"), last}};
    if (initial) {
        parameters.insert(QStringLiteral("start"), initial->first);
        parameters.insert(QStringLiteral("end"), initial->second);
    }
    return readRange(ask(QStringLiteral("dateRange"), parameters));
}

QCoro::Task<QList<QUrl>> QmlPorts::chooseFileToOpen(QString title, QStringList nameFilters)
{
    return readFiles(ask(QStringLiteral("openFile"),
                         {{QStringLiteral("title"), title}, {QStringLiteral("nameFilters"), nameFilters}}));
}

QCoro::Task<std::optional<QUrl>> QmlPorts::chooseFileToSave(QString title, QString suggestedName)
{
    return readFile(ask(QStringLiteral("saveFile"),
                        {{QStringLiteral("title"), title}, {QStringLiteral("suggestedName"), suggestedName}}));
}

QCoro::Task<std::optional<QUrl>> QmlPorts::chooseFolder(QString title)
{
    return readFile(ask(QStringLiteral("folder"), {{QStringLiteral("title"), title}}));
}

QCoro::Task<std::optional<QVariantMap>> QmlPorts::editDraft(DialogDraft draft)
{
    // The request number the dialog will carry: the check is in place before it can be asked.
    const int request = m_nextRequest;
    // Without a check nothing is registered, and checkDraft then answers an empty map, meaning no
    // errors.
    if (draft.check) {
        const QList<DraftField> fields = draft.fields;
        // The wrapper converts the raw values as draftValues does. The check therefore sees dates
        // as QDate and files as paths, the same form as the final result.
        m_draftChecks.insert(request, [check = draft.check, fields](const QVariantMap &values) {
            return check(draftValues(values, fields));
        });
    }
    // ask takes the number read above and advances m_nextRequest, so the check and the dialog
    // share that number.
    QCoro::Task<QVariant> answer = ask(QStringLiteral("draft"), draftParameters(draft));
    // The lambda captures nothing. What it needs comes in as parameters, which live in the
    // coroutine frame rather than in the temporary lambda object.
    return [](QmlPorts *ports, int request,
              QCoro::Task<std::optional<QVariantMap>> values) -> QCoro::Task<std::optional<QVariantMap>> {
        std::optional<QVariantMap> result = co_await std::move(values);
        // The check is removed once the dialog has answered, whatever the answer.
        ports->m_draftChecks.remove(request);
        co_return result;
    }(this, request, readDraft(std::move(answer), draft.fields));
}

QCoro::Task<std::optional<int>> QmlPorts::chooseEntry(ListChoice choice)
{
    QVariantList entries;
    for (const ListChoice::Entry &entry : std::as_const(choice.entries))
        entries.append(QVariantMap{{QStringLiteral("badge"), entry.badge},
                                   {QStringLiteral("title"), entry.title},
                                   {QStringLiteral("detail"), entry.detail}});
    return readPosition(ask(QStringLiteral("choice"), {{QStringLiteral("title"), choice.title},
                                                       {QStringLiteral("width"), choice.width},
                                                       {QStringLiteral("height"), choice.height},
                                                       {QStringLiteral("entries"), entries},
                                                       {QStringLiteral("cancelText"), choice.cancelText}}));
}

QCoro::Task<std::optional<int>> QmlPorts::chooseAction(ActionChoice choice)
{
    QVariantList actions;
    for (const ActionChoice::Action &action : std::as_const(choice.actions)) {
        const char *style = action.style == ActionChoice::Action::Style::Filled     ? "filled"
                            : action.style == ActionChoice::Action::Style::Outlined ? "outlined"
                                                                                    : "text";
        actions.append(QVariantMap{{QStringLiteral("text"), action.text},
                                   {QStringLiteral("icon"), action.icon},
                                   {QStringLiteral("style"), QString::fromLatin1(style)}});
    }
    return readPosition(ask(QStringLiteral("actions"), {{QStringLiteral("title"), choice.title},
                                                        {QStringLiteral("icon"), choice.icon},
                                                        {QStringLiteral("iconColor"), choice.iconColor},
                                                        {QStringLiteral("text"), choice.text},
                                                        {QStringLiteral("width"), choice.width},
                                                        {QStringLiteral("actions"), actions}}));
}

QCoro::Task<> QmlPorts::showEditSession(EditSession *session)
{
    // The dialog answers once the session has ended.
    return [](QCoro::Task<QVariant> closed) -> QCoro::Task<> {
        co_await std::move(closed);
    }(ask(QStringLiteral("editSession"), {{QStringLiteral("session"), QVariant::fromValue<QObject *>(session)}}));
}

QString QmlPorts::fileSizeText(const QUrl &file) const
{
    const qint64 bytes = QFileInfo(file.toLocalFile()).size();
    // Example: 12800 bytes give "12.5 KB". One decimal is always shown, and a missing file gives
    // "0.0 KB".
    return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
}

QVariantMap QmlPorts::checkDraft(int request, const QVariantMap &values) const
{
    const auto check = m_draftChecks.constFind(request);
    // A request with no registered check yields no errors. That covers a draft without a check and
    // one already answered.
    return check == m_draftChecks.cend() ? QVariantMap() : (*check)(values);
}
