#include "screens/ports.h"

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
        if (field.kind != DraftField::Kind::Note)
            values.insert(field.key, field.value);
    }
    return values;
}
