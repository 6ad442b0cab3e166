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
