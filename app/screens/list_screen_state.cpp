/*
 * Keeps a list screen's search text and refilters its model each time the text really changes,
 * trimming and lowercasing it first so that the case of the typed text does not matter.
 */
#include "screens/list_screen_state.h"

ListScreenState::ListScreenState(Ports ports, QObject *parent) : QObject(parent), m_ports(ports), m_model(this) {}

void ListScreenState::setCautare(const QString &cautare)
{
    if (m_cautare == cautare)
        return;
    m_cautare = cautare;
    Q_EMIT cautareChanged();
    _filtreaza();
}

void ListScreenState::_filtreaza()
{
    m_model.filter(m_cautare.trimmed().toLower());
}
