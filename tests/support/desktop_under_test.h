#pragma once

#include "platform/platform_paths.h"

#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <functional>

// The machine the tests run on, with its Desktop in a temporary folder and its programs
// recorded instead of started: exports are real files that the real readers can open, and no
// viewer pops up during a test.
class DesktopUnderTest final : public PlatformSystem {
public:
    DesktopUnderTest() : m_desktop(m_root.filePath(QStringLiteral("Desktop"))) {}

    [[nodiscard]] QString desktopPath() const { return m_desktop; }
    [[nodiscard]] XdgDesktop &platform() { return m_platform; }

    QList<ProgramCall> started;
    // Programs found on PATH, by name, at made-up paths; the launcher stands for a started
    // program (a word processor that edits its file as a user would) and answers whether it
    // could be started. Without a launcher, programs are really started when realPrograms is
    // set (an opener that behaves like a desktop's own), and refused otherwise.
    QHash<QString, QString> installed;
    std::function<bool(const ProgramCall &)> launcher;
    bool realPrograms = false;

    std::optional<QString> environmentVariable(const QString &name) const override
    {
        return m_host.environmentVariable(name);
    }
    QString userFolder(UserFolder folder) const override
    {
        return folder == UserFolder::Desktop ? m_desktop : m_root.filePath(QStringLiteral("home"));
    }
    std::optional<QString> findExecutable(const QString &name) const override
    {
        return installed.contains(name) ? std::optional(installed.value(name)) : std::nullopt;
    }
    bool isFile(const QString &path) const override { return installed.values().contains(path) || m_host.isFile(path); }
    bool isDirectory(const QString &path) const override { return m_host.isDirectory(path); }
    bool makeDirectories(const QString &path) override { return m_host.makeDirectories(path); }
    void writeFile(const QString &path, const QByteArray &bytes) override { m_host.writeFile(path, bytes); }
    std::optional<QByteArray> readFile(const QString &path) const override { return m_host.readFile(path); }
    std::optional<qint64> modificationTime(const QString &path) const override { return m_host.modificationTime(path); }
    bool removeFile(const QString &path) override { return m_host.removeFile(path); }
    qint64 currentTimeMs() const override { return m_host.currentTimeMs(); }
    QStringList fileNames(const QString &folder) const override { return m_host.fileNames(folder); }
    bool startDetached(const ProgramCall &call) override
    {
        started.append(call);
        if (launcher)
            return launcher(call);
        return realPrograms && m_host.startDetached(call);
    }

private:
    QTemporaryDir m_root;
    QString m_desktop;
    HostSystem m_host;
    XdgDesktop m_platform{*this};
};
