#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class QSettings;

// The protected per-user store that keeps the session token.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Nothing when the key is absent or the store cannot be reached.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // False when the store cannot be reached: the value is then kept nowhere.
    [[nodiscard]] virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The per-user key-value preference store.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    [[nodiscard]] virtual std::optional<QString> read(const QString &key) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// The platform's credential store through qtkeychain (Secret Service, Credential Manager,
// Keychain), under one service name.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service) : m_service(std::move(service)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

class SettingsPreferenceStore final : public PreferenceStore {
public:
    // Takes ownership of the settings object.
    explicit SettingsPreferenceStore(QSettings *settings);
    ~SettingsPreferenceStore() override;
    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QSettings *m_settings;
};
