#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// A JSON object that keeps its keys in insertion order. QJsonObject sorts its keys, but the
// backend protocol fixes the order of the keys in every body the application sends.
class OrderedJsonObject {
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> entries);

    // Inserting an existing key replaces its value and keeps its position.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &nested);
    OrderedJsonObject &insert(const QString &key, const QList<OrderedJsonObject> &list);

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] QJsonValue value(const QString &key) const;
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

    // Compact JSON text, keys in insertion order.
    [[nodiscard]] QByteArray toJsonText() const;
    // The same content as a plain (key-sorted) object.
    [[nodiscard]] QJsonObject toObject() const;

    friend bool operator==(const OrderedJsonObject &a, const OrderedJsonObject &b)
    {
        return a.toJsonText() == b.toJsonText();
    }

private:
    struct Entry {
        QString key;
        QJsonValue value;
        QByteArray text; // the value's JSON text, nested objects in their own order
    };
    OrderedJsonObject &insertEntry(const QString &key, const QJsonValue &value, const QByteArray &text);

    QList<Entry> m_entries;
};

// The JSON text of any single value (a scalar, an array or an object).
[[nodiscard]] QByteArray jsonText(const QJsonValue &value);

// Absent values are written as JSON null.
template<typename T>
[[nodiscard]] QJsonValue jsonOrNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The object with the given texts added, those that are present.
[[nodiscard]] QJsonObject withDisplayTexts(QJsonObject json,
                                           std::initializer_list<std::pair<QString, std::optional<QString>>> texts);
