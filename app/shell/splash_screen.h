#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The first screen: resumes a stored session and tells the view where to go next.
class SplashScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SplashScreenState(QObject *parent = nullptr);

    // Started when the state is created; the answer arrives through sesiuneVerificata unless
    // the screen was closed first.
    Q_INVOKABLE void _verificaSesiune();

Q_SIGNALS:
    // True when a stored session was resumed: the view replaces itself with the dashboard,
    // otherwise with the login screen.
    void sesiuneVerificata(bool restaurata);
};
