#pragma once

#include "models/ordered_json.h"
#include "services/envelope.h"
#include "services/http_client.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

// The transport that nearly every backend call goes through. It never throws: a refused
// connection, a non-JSON answer or an undecodable body each come back as an envelope with
// `success` false and a message the user can read.
class ApiService {
public:
    static void setBaseUrl(const QUrl &base);
    // The address of one script under the API root, e.g. ".../scrivela/api/contracte.php".
    [[nodiscard]] static QString endpoint(const QString &script);

    [[nodiscard]] static QCoro::Task<Envelope> get(QString address, QMap<QString, QString> parameters = {});
    [[nodiscard]] static QCoro::Task<Envelope> post(QString address, OrderedJsonObject body);

    [[nodiscard]] static Envelope _parseResponse(const HttpResponse &response);
    [[nodiscard]] static QString _scurtExtract(const QString &body);
};
