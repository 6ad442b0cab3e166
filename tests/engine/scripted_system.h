#pragma once

#include "platform/platform_paths.h"

#include <QHash>
#include <QList>
#include <QSet>

// A machine that exists only in memory, for the Windows conventions that cannot run here:
// environment, files and folders, a clock, and the programs started, all set by the test.
class ScriptedSystem final : public PlatformSystem {
public:
    QHash<QString, QString> environment;
    QSet<QString> directories;
    QHash<QString, QByteArray> files;
    QHash<QString, qint64> modificationTimes;
    QSet<QString> uncreatableDirectories;
    qint64 now = 1700000000123;
    bool detachedStartWorks = true;

    QList<ProgramCall> startedDetached;

    std::optional<QString> environmentVariable(const QString &name) const override;
    QString userFolder(UserFolder) const override { return {}; }
    std::optional<QString> findExecutable(const QString &) const override { return std::nullopt; }
    bool isFile(const QString &path) const override { return files.contains(path); }
    bool isDirectory(const QString &path) const override { return directories.contains(path); }
    bool makeDirectories(const QString &path) override;
    void writeFile(const QString &path, const QByteArray &bytes) override;
    std::optional<QByteArray> readFile(const QString &path) const override;
    std::optional<qint64> modificationTime(const QString &path) const override;
    bool removeFile(const QString &path) override;
    qint64 currentTimeMs() const override { return now; }
    QStringList fileNames(const QString &folder) const override;
    bool startDetached(const ProgramCall &call) override;
};
