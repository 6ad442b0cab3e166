/*
 * Keeps a whole machine as tables that tests fill and inspect directly. writeFile stores the bytes
 * and stamps them with the current value of now. removeFile drops both, so modificationTime always
 * follows the file. makeDirectories refuses any path in uncreatableDirectories, and startDetached
 * records each call unless detachedStartWorks is false.
 */
#include "scripted_system.h"

std::optional<QString> ScriptedSystem::environmentVariable(const QString &name) const
{
    const auto it = environment.constFind(name);
    return it == environment.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

bool ScriptedSystem::makeDirectories(const QString &path)
{
    if (uncreatableDirectories.contains(path))
        return false;
    directories.insert(path);
    return true;
}

void ScriptedSystem::writeFile(const QString &path, const QByteArray &bytes)
{
    files.insert(path, bytes);
    modificationTimes.insert(path, now);
}

std::optional<QByteArray> ScriptedSystem::readFile(const QString &path) const
{
    const auto it = files.constFind(path);
    return it == files.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
}

std::optional<qint64> ScriptedSystem::modificationTime(const QString &path) const
{
    const auto it = modificationTimes.constFind(path);
    return it == modificationTimes.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

QStringList ScriptedSystem::fileNames(const QString &folder) const
{
    QStringList names;
    const QString prefix = folder + u'\\';
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // The name is cut before the prefix is checked, but it is kept only when the prefix
        // matches and no backslash is left. So folder "C:\a" lists "b.txt" but not "sub\b.txt", in
        // the hash's own order.
        const QString name = it.key().mid(prefix.size());
        if (it.key().startsWith(prefix) && !name.contains(u'\\'))
            names.append(name);
    }
    return names;
}

bool ScriptedSystem::startDetached(const ProgramCall &call)
{
    if (!detachedStartWorks)
        return false;
    startedDetached.append(call);
    return true;
}

bool ScriptedSystem::removeFile(const QString &path)
{
    modificationTimes.remove(path);
    return files.remove(path) > 0;
}
