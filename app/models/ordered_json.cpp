/*
 * Builds JSON objects whose keys keep insertion order by storing each entry's key, its QJsonValue
 * and that value's own compact JSON text. Every insert goes through insertEntry, which replaces a
 * key in place or appends it. toJsonText joins the stored texts, so nested objects and lists keep
 * their order, while toObject rebuilds a key-sorted QJsonObject from the values.
 */
#include "models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray jsonText(const QJsonValue &value)
{
    // QJsonDocument only writes arrays and objects: wrap the value and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The compact text of the wrapping array is "[" plus the value plus "]", so dropping the first
    // and last byte leaves the value: the string a gives ["a"] and then "a".
    return wrapped.mid(1, wrapped.size() - 2);
}

OrderedJsonObject::OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

OrderedJsonObject &OrderedJsonObject::insertEntry(const QString &key, const QJsonValue &value, const QByteArray &text)
{
    // A linear scan, so a repeated key keeps the position of its first insert.
    for (Entry &entry : m_entries) {
        if (entry.key == key) {
            entry.value = value;
            entry.text = text;
            return *this;
        }
    }
    m_entries.append({key, value, text});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    return insertEntry(key, value, jsonText(value));
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &nested)
{
    // The sorted form is stored for value() and toObject, while the text keeps the nested
    // insertion order.
    return insertEntry(key, nested.toObject(), nested.toJsonText());
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QList<OrderedJsonObject> &list)
{
    QJsonArray array;
    QByteArray text = "[";
    for (qsizetype i = 0; i < list.size(); ++i) {
        array.append(list[i].toObject());
        // The comma goes before every element but the first, and an empty list gives "[]".
        if (i > 0)
            text += ',';
        text += list[i].toJsonText();
    }
    text += ']';
    return insertEntry(key, array, text);
}

bool OrderedJsonObject::contains(const QString &key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.key == key; });
}

QJsonValue OrderedJsonObject::value(const QString &key) const
{
    for (const Entry &entry : m_entries)
        if (entry.key == key)
            return entry.value;
    return QJsonValue(QJsonValue::Undefined);
}

QStringList OrderedJsonObject::keys() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result.append(entry.key);
    return result;
}

QByteArray OrderedJsonObject::toJsonText() const
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            text += ',';
        // Keys are escaped as JSON strings through jsonText. Value texts were fixed at insert
        // time, so later changes to the caller's nested object are not seen.
        text += jsonText(m_entries[i].key) + ':' + m_entries[i].text;
    }
    return text + '}';
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    for (const Entry &entry : m_entries)
        object.insert(entry.key, entry.value);
    return object;
}

QJsonObject withDisplayTexts(QJsonObject json, std::initializer_list<std::pair<QString, std::optional<QString>>> texts)
{
    for (const auto &[key, value] : texts) {
        if (value)
            json.insert(key, *value);
    }
    return json;
}
