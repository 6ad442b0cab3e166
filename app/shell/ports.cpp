/*
 * Keeps one process-wide Ports value: install replaces it and current returns a copy. Also
 * implements the small helpers of the draft and port structs.
 */
#include "shell/ports.h"

namespace {

Ports &installed()
{
    static Ports ports;
    return ports;
}

} // namespace

Ports Ports::current()
{
    return installed();
}

void Ports::install(Ports ports)
{
    installed() = ports;
}

QVariantMap DialogDraft::initialValues() const
{
    QVariantMap values;
    for (const DraftField &field : fields) {
        // Notes are grey, unedited text, so they carry no value to hand back.
        if (field.kind != DraftField::Kind::Note)
            values.insert(field.key, field.value);
    }
    return values;
}

DraftField DraftField::text(QString key, QString label, QString value, bool half)
{
    return {.key = std::move(key), .label = std::move(label), .value = value, .half = half};
}

DraftField DraftField::area(QString key, QString label, QString value, int lines)
{
    return {.key = std::move(key), .kind = Kind::Multiline, .label = std::move(label), .value = value, .lines = lines};
}

DraftField DraftField::box(QString text, QString icon, QString tint)
{
    return {.kind = Kind::Note, .label = std::move(text), .icon = std::move(icon), .tint = std::move(tint)};
}

QVariantList choiceOptions(const QList<std::pair<QString, QString>> &entries, const QString &current)
{
    QVariantList options;
    bool found = false;
    // Example: entries (a, A) and (b, B) with current c give three options, the last with value c
    // and label c; with current b they give only the two.
    for (const auto &[value, label] : entries) {
        found = found || value == current;
        options.append(QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}});
    }
    if (!found)
        options.append(QVariantMap{{QStringLiteral("value"), current}, {QStringLiteral("label"), current}});
    return options;
}

DesktopPlatform &Ports::platform() const
{
    // Falls back to the host platform from PlatformPaths when no desktop is installed.
    return desktop ? *desktop : PlatformPaths::host();
}
