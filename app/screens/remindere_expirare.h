#pragma once

#include "shell/ports.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The subscriber's switch for the expiry reminders the server mails: read from the server each
// time it is shown, saved at once when flipped. Until the setting has been read the switch
// cannot be used, so that it never sends a value the user did not see.
class RemindereExpirareState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pornite READ pornite NOTIFY porniteChanged)
    Q_PROPERTY(bool gata READ gata NOTIFY gataChanged)

public:
    explicit RemindereExpirareState(QObject *parent = nullptr) : RemindereExpirareState(Ports::current(), parent) {}
    RemindereExpirareState(Ports ports, QObject *parent = nullptr);

    [[nodiscard]] bool pornite() const { return m_pornite; }
    // The setting has been read and no change is on its way.
    [[nodiscard]] bool gata() const { return m_gata; }

    Q_INVOKABLE void _incarca();
    Q_INVOKABLE void _seteaza(bool pornite);

Q_SIGNALS:
    void porniteChanged();
    void gataChanged();

private:
    QCoro::Task<> citeste();
    QCoro::Task<> salveaza(bool pornite);
    void setGata(bool gata);
    // Emits porniteChanged even when the value stays: a refused change puts the switch back.
    void setPornite(bool pornite);

    Ports m_ports;
    bool m_pornite = false;
    bool m_gata = false;
};
