/*
 * Holds the process-wide Ports that QML-created states read, and builds dialog-draft fields and
 * their starting values.
 */
#include "screens/ports.h"

namespace {

Ports &installed()
{
    // A function-local static, created on first use. current() returns a copy, so each state keeps
    // the pointers that were installed when it was built.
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
        // Note fields carry no editable value, so they are left out of the map the dialog starts
        // with.
        if (field.kind != DraftField::Kind::Note)
            values.insert(field.key, field.value);
    }
    return values;
}

DraftField DraftField::text(QString key, QString label, QString value, bool half)
{
    return {.key = std::move(key), .label = std::move(label), .value = std::move(value), .half = half};
}

DraftField DraftField::area(QString key, QString label, QString value, int lines)
{
    return {.key = std::move(key), .kind = Kind::Multiline, .label = std::move(label), .value = std::move(value), .lines = lines};
}

DesktopPlatform &Ports::platform() const
{
    return desktop ? *desktop : PlatformPaths::host();
}
