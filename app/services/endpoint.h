#pragma once

#include "models/json_fields.h"
#include "models/ordered_json.h"
#include "services/api_service.h"
#include "services/worker_thread.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What the services share: one request to one script and one action, and the conversion of
// the envelope into the operation's result. Every service operation is one of these.
namespace Endpoint {

using Query = QMap<QString, QString>;

// The script's address with `?action=...`, for POST requests.
[[nodiscard]] QString actionAddress(const QString &script, const QString &action);

[[nodiscard]] QCoro::Task<Envelope> get(QString script, QString action, Query query = {});
[[nodiscard]] QCoro::Task<Envelope> post(QString script, QString action, OrderedJsonObject body);
// A body that carries only `id`.
[[nodiscard]] QCoro::Task<Envelope> postId(QString script, QString action, int id);

// What a list operation does when the backend's `data` is not a list.
enum class NonListData { Reject, ReadAsEmpty };

// The records of a successful answer, in the order received; an empty list for a refusal.
// A row that breaks a reading rule throws RecordError, and so does a non-list `data` unless
// it is read as empty.
template<typename Record>
[[nodiscard]] QList<Record> records(const Envelope &envelope, NonListData nonList = NonListData::Reject)
{
    QList<Record> result;
    if (!envelope.success())
        return result;
    const QJsonValue data = envelope.data();
    if (!data.isArray()) {
        if (nonList == NonListData::ReadAsEmpty)
            return result;
        throw RecordError(QStringLiteral("Răspunsul serverului nu conține o listă"));
    }
    // A const array: walking a non-const temporary would detach it, a deep copy of every row.
    const QJsonArray rows = data.toArray();
    for (const QJsonValue row : rows) {
        if (!row.isObject())
            throw RecordError(QStringLiteral("Un rând din răspunsul serverului nu este un obiect"));
        result.append(Record::fromJson(row.toObject()));
    }
    return result;
}

// The records read on a worker thread: thousands of rows take longer to read than a frame lasts.
// Made outside the coroutine that awaits it (see worker_thread.h).
template<typename Record>
[[nodiscard]] QFuture<QList<Record>> recordsOnWorkerThread(Envelope envelope, NonListData nonList)
{
    return startOnWorkerThread<QList<Record>>(
        [envelope = std::move(envelope), nonList] { return records<Record>(envelope, nonList); });
}

template<typename Record>
[[nodiscard]] QCoro::Task<QList<Record>> recordsOf(QCoro::Task<Envelope> request, NonListData nonList)
{
    Envelope envelope = co_await std::move(request);
    co_return co_await recordsOnWorkerThread<Record>(std::move(envelope), nonList);
}

template<typename Record>
[[nodiscard]] QCoro::Task<QList<Record>> list(QString script, Query query = {},
                                              NonListData nonList = NonListData::Reject)
{
    return recordsOf<Record>(get(script, QStringLiteral("list"), query), nonList);
}

// The saved content blocks, or nothing when the backend has none or refused.
[[nodiscard]] std::optional<QJsonArray> content(const Envelope &envelope);
[[nodiscard]] QCoro::Task<std::optional<QJsonArray>> contentOf(QCoro::Task<Envelope> request);
// The image bytes of `data.imagine`, or nothing.
[[nodiscard]] std::optional<QByteArray> image(const Envelope &envelope);
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> imageOf(QCoro::Task<Envelope> request);

// The bytes of a stored file (status 200), nothing without a session or for another status.
// The token travels in the query, never in a header; transport failures throw AppError.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> download(QString script, int id);

// Files travel in bodies as standard Base64 with padding and no line breaks.
[[nodiscard]] QString fisierBase64(const QByteArray &bytes);
// Replaces the stored file of one row.
[[nodiscard]] QCoro::Task<Envelope> uploadBlob(QString script, int id, QString fisierNume, QByteArray bytes);

} // namespace Endpoint
