/*
 * Implements both stores. The credential store runs one qtkeychain job per call and awaits its
 * finished signal. The preference store writes through a QSettings it owns. Each job is held by a
 * pointer that calls deleteLater, so it lives until the coroutine has read its result and is then
 * freed on the event loop.
 */
#include "services/session_stores.h"

#include <QCoroSignal>
#include <QSettings>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
template<typename Job>
using JobPointer = std::unique_ptr<Job, DeleteLater>;

// Runs one keychain job to its end; the caller owns the job.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job)
{
    // Otherwise the job frees itself once it finishes, before error() or textData() can be read.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    JobPointer<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    // Any error, a missing key included, yields nothing, so the caller cannot tell an absent entry
    // from an unreachable store.
    if (co_await run(job.get()) != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString value)
{
    JobPointer<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    co_return (co_await run(job.get())) == QKeychain::NoError;
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    JobPointer<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    // The error is ignored, so remove ends the same way whether or not the key existed.
    co_await run(job.get());
}

SettingsPreferenceStore::SettingsPreferenceStore(QSettings *settings) : m_settings(settings) {}

SettingsPreferenceStore::~SettingsPreferenceStore()
{
    delete m_settings;
}

std::optional<QString> SettingsPreferenceStore::read(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // An absent key gives an invalid QVariant, while a stored empty string is still returned as a
    // value.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferenceStore::write(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    // sync writes the change to storage at once instead of on QSettings' own schedule.
    m_settings->sync();
}

void SettingsPreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}
