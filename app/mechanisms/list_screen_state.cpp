#include "mechanisms/list_screen_state.h"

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

void ListScreenState::deleteConfirmed(std::optional<int> id, std::function<QCoro::Task<Envelope>(int)> sterge,
                                      StergereTexte texte)
{
    [](QPointer<ListScreenState> screen, std::function<QCoro::Task<Envelope>(int)> sterge, std::optional<int> id,
       StergereTexte texte, Ports ports) -> QCoro::Task<> {
        const bool da = co_await ports.dialogs->confirm(texte.titlu, texte.intrebare, texte.nu, texte.da, texte.rosu);
        if (!da || !id || !screen)
            co_return;
        Envelope answer;
        try {
            answer = co_await sterge(*id);
        } catch (const AppError &error) {
            if (screen)
                ports.messenger->show(QString::fromUtf8("Eroare: %1").arg(error.text()), texte.esec);
            co_return;
        }
        if (!screen)
            co_return;
        if (!answer.success()) {
            const QString message = answer.message();
            ports.messenger->show(message.isEmpty() ? QString::fromUtf8("Eroare") : message, MessageKind::Error);
            co_return;
        }
        const QString succes = texte.succesDeLaServer ? answer.message() : texte.succes;
        if (!succes.isEmpty())
            ports.messenger->show(succes, MessageKind::Success);
        screen->_incarca();
    }(QPointer<ListScreenState>(this), std::move(sterge), id, std::move(texte), m_ports);
}
