#include "shell/splash_screen.h"

#include "models/app_error.h"
#include "services/auth_service.h"

#include <QCoroTask>
#include <QPointer>

namespace {

QCoro::Task<> validate(QPointer<SplashScreenState> screen)
{
    bool restaurata = false;
    try {
        restaurata = co_await AuthService::restaureazaSesiune();
    } catch (const AppError &) {
        // A stored session that cannot be read counts as no session: the user logs in again.
        restaurata = false;
    }
    if (screen)
        Q_EMIT screen->sesiuneVerificata(restaurata);
}

} // namespace

SplashScreenState::SplashScreenState(QObject *parent) : QObject(parent) {}

void SplashScreenState::_verificaSesiune()
{
    validate(QPointer<SplashScreenState>(this));
}
