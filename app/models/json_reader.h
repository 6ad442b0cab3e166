#pragma once

#include <QByteArrayView>
#include <QJsonDocument>
#include <QString>
#include <optional>

// Reads JSON text (RFC 8259, UTF-8, a byte order mark allowed first) into Qt's JSON values.
//
// Qt's own reader decodes a string that holds an escape one character at a time, and every
// paragraph of a saved document holds "\n": a long document spent most of its reading there.
// This reader decodes the runs between escapes at once. It is also strict where Qt's is lenient:
// ".5", "1.", "\x" and raw control characters inside a string are refused, not guessed at.
class JsonReader {
public:
    struct Error {
        QString reason;       // in Romanian, for the user
        qsizetype offset = 0; // of the byte where reading stopped
    };

    // Deeper structures are refused before they can exhaust the stack.
    static constexpr int kMaxDepth = 1024;

    // The document, an object or an array at the top; nullopt, with `error` set, when `text` is
    // not such a document. A repeated key keeps its last value, as in QJsonObject.
    [[nodiscard]] static std::optional<QJsonDocument> read(QByteArrayView text, Error &error);
};
