/*
 * Credential and preference stores backed by plain QMaps that tests may seed or inspect directly.
 * Setting reachable to false makes the credential store act like a keyring that cannot be reached.
 */
#pragma once

#include "services/session_stores.h"

#include <QMap>

// Session stores that keep everything in memory, for tests that need a session but not a
// keyring.
class MemoryCredentials final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // While unreachable, stored keys read as absent too.
        if (!reachable || !values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        // While unreachable, nothing is stored and false is returned.
        if (reachable)
            values.insert(key, value);
        co_return reachable;
    }
    QCoro::Task<> remove(QString key) override
    {
        // Removes the key whether or not the store is reachable.
        values.remove(key);
        co_return;
    }

    QMap<QString, QString> values;
    bool reachable = true;
};

class MemoryPreferences final : public PreferenceStore {
public:
    std::optional<QString> read(const QString &key) const override
    {
        return values.contains(key) ? std::optional(values.value(key)) : std::nullopt;
    }
    void write(const QString &key, const QString &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }

    QMap<QString, QString> values;
};
