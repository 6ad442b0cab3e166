/*
 * Implements the machine access behind the platform layer and the two desktop conventions built on
 * it. HostSystem maps each PlatformSystem call onto Qt's file, process and environment classes.
 * WindowsDesktop and XdgDesktop derive the folders, path joining, open command and word-processor
 * locations through those calls alone. DesktopPlatform's shared methods combine them to save on
 * the Desktop and open with the default application. host() builds one HostSystem and one desktop,
 * chosen at compile time, on first use and keeps them for the program's life.
 */
#include "platform/platform_paths.h"

#include "models/app_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

// --- HostSystem ------------------------------------------------------------------------

std::optional<QString> HostSystem::environmentVariable(const QString &name) const
{
    // A variable that is set but empty is kept apart from an unset one, and
    // WindowsDesktop::homeDir relies on that difference.
    if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
        return std::nullopt;
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString HostSystem::userFolder(UserFolder folder) const
{
    switch (folder) {
    case UserFolder::Home:
        return QDir::homePath();
    case UserFolder::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case UserFolder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // This is reached only for a value outside the enum, and it answers an empty path.
    return {};
}

std::optional<QString> HostSystem::findExecutable(const QString &name) const
{
    const QString path = QStandardPaths::findExecutable(name);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool HostSystem::isFile(const QString &path) const
{
    return QFileInfo(path).isFile();
}

bool HostSystem::isDirectory(const QString &path) const
{
    return QFileInfo(path).isDir();
}

bool HostSystem::makeDirectories(const QString &path)
{
    return QDir().mkpath(path);
}

void HostSystem::writeFile(const QString &path, const QByteArray &bytes)
{
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    QSaveFile file(path);
    // Failing to open, writing short or failing to commit all throw with the file's error text. An
    // uncommitted QSaveFile leaves the target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("Fișierul %1 nu a putut fi scris: %2").arg(path, file.errorString()));
}

std::optional<QByteArray> HostSystem::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<qint64> HostSystem::modificationTime(const QString &path) const
{
    const QFileInfo info(path);
    // A missing file answers nothing rather than an invalid time.
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toMSecsSinceEpoch();
}

bool HostSystem::removeFile(const QString &path)
{
    return QFile::remove(path);
}

qint64 HostSystem::currentTimeMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QStringList HostSystem::fileNames(const QString &folder) const
{
    // Hidden and System are added because QDir::Files alone leaves hidden and system files out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

bool HostSystem::startDetached(const ProgramCall &call)
{
    return QProcess::startDetached(call.program, call.arguments);
}

// --- DesktopPlatform -------------------------------------------------------------------

QString DesktopPlatform::desktopFile(const QString &fileName) const
{
    return joinPath(desktopDir(), fileName);
}

QString DesktopPlatform::ensureDesktop() const
{
    QString desktop = desktopDir();
    // An existing folder is used as it is; only a missing one is created.
    if (!m_system.isDirectory(desktop) && !m_system.makeDirectories(desktop))
        throw AppError(QStringLiteral("Dosarul %1 nu a putut fi creat").arg(desktop));
    return desktop;
}

QString DesktopPlatform::saveOnDesktop(const QString &fileName, const QByteArray &bytes) const
{
    // The folder is made first so that writing into a Desktop that does not exist yet does not
    // fail.
    ensureDesktop();
    QString path = desktopFile(fileName);
    m_system.writeFile(path, bytes);
    return path;
}

bool DesktopPlatform::openWithDefault(const QString &path) const
{
    return m_system.startDetached(openCommand(path));
}

// --- WindowsDesktop --------------------------------------------------------------------

QString WindowsDesktop::homeDir() const
{
    // USERPROFILE wins even when it is empty.
    if (const auto profile = system().environmentVariable(QStringLiteral("USERPROFILE")))
        return *profile;
    // Without USERPROFILE, the drive and path are joined, each with its own default. HOMEDRIVE
    // "D:" and HOMEPATH "\Users\x" give "D:\Users\x", and neither being set gives "C:\".
    return system().environmentVariable(QStringLiteral("HOMEDRIVE")).value_or(QStringLiteral("C:")) +
           system().environmentVariable(QStringLiteral("HOMEPATH")).value_or(QStringLiteral("\\"));
}

QString WindowsDesktop::desktopDir() const
{
    return joinPath(homeDir(), QStringLiteral("Desktop"));
}

QString WindowsDesktop::documentsDir() const
{
    return joinPath(homeDir(), QStringLiteral("Documents"));
}

QString WindowsDesktop::joinPath(const QString &folder, const QString &name) const
{
    // Always one backslash, also after a folder that ends in one ("C:\\Desktop" works).
    return folder + u'\\' + name;
}

ProgramCall WindowsDesktop::openCommand(const QString &path) const
{
    // `start` takes its first quoted argument as the window title, hence the empty one.
    return {QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("start"), QString(), path}};
}

QStringList WindowsDesktop::wordExecutables() const
{
    // These are tried in this order, so an Office16 install is found before an Office15 one, and
    // the Program Files folder before the x86 one.
    return {
        QStringLiteral("C:\\Program Files\\Microsoft Office\\root\\Office16\\WINWORD.EXE"),
        QStringLiteral("C:\\Program Files (x86)\\Microsoft Office\\root\\Office16\\WINWORD.EXE"),
        QStringLiteral("C:\\Program Files\\Microsoft Office\\Office16\\WINWORD.EXE"),
        QStringLiteral("C:\\Program Files (x86)\\Microsoft Office\\Office16\\WINWORD.EXE"),
        QStringLiteral("C:\\Program Files\\Microsoft Office\\Office15\\WINWORD.EXE"),
    };
}

QStringList WindowsDesktop::libreOfficeExecutables() const
{
    return {QStringLiteral("C:\\Program Files\\LibreOffice\\program\\soffice.exe")};
}

// --- XdgDesktop ------------------------------------------------------------------------

QString XdgDesktop::homeDir() const
{
    return system().userFolder(UserFolder::Home);
}

QString XdgDesktop::desktopDir() const
{
    return system().userFolder(UserFolder::Desktop);
}

QString XdgDesktop::documentsDir() const
{
    return system().userFolder(UserFolder::Documents);
}

QString XdgDesktop::joinPath(const QString &folder, const QString &name) const
{
    // A folder that already ends in a slash, such as "/", gives "/name" rather than "//name".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

ProgramCall XdgDesktop::openCommand(const QString &path) const
{
    return {QStringLiteral("xdg-open"), {path}};
}

QStringList XdgDesktop::wordExecutables() const
{
    // The list is empty, so no Word executable is ever tried on these systems.
    return {};
}

QStringList XdgDesktop::libreOfficeExecutables() const
{
    QStringList found;
    // Both names are looked up and every one found is listed, soffice first, so a system with both
    // gives two paths.
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        if (const auto path = system().findExecutable(name))
            found << *path;
    }
    return found;
}

// --- PlatformPaths ---------------------------------------------------------------------

DesktopPlatform &PlatformPaths::host()
{
    // Function-local statics are built on the first call and live to the program's end. system is
    // declared first, so it is destroyed after the desktop that holds a reference to it.
    static HostSystem system;
#ifdef Q_OS_WIN
    static WindowsDesktop platform(system);
#else
    static XdgDesktop platform(system);
#endif
    return platform;
}
