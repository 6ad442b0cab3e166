#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The user folders a desktop session declares.
enum class UserFolder { Home, Desktop, Documents };

// A program with its arguments, each passed as one argument whatever it contains.
struct ProgramCall {
    QString program;
    QStringList arguments;

    friend bool operator==(const ProgramCall &, const ProgramCall &) = default;
};

// What the platform layer needs from the machine it runs on. The application uses the host
// machine; the Windows conventions are checked on any system against a scripted machine.
class PlatformSystem {
public:
    virtual ~PlatformSystem() = default;

    [[nodiscard]] virtual std::optional<QString> environmentVariable(const QString &name) const = 0;
    [[nodiscard]] virtual QString userFolder(UserFolder folder) const = 0;
    // The full path of a program found on PATH.
    [[nodiscard]] virtual std::optional<QString> findExecutable(const QString &name) const = 0;

    [[nodiscard]] virtual bool isFile(const QString &path) const = 0;
    [[nodiscard]] virtual bool isDirectory(const QString &path) const = 0;
    // Creates the folder with any missing parents; false when that fails.
    [[nodiscard]] virtual bool makeDirectories(const QString &path) = 0;
    // Creates or replaces the file; throws an AppError that names the file when it cannot.
    virtual void writeFile(const QString &path, const QByteArray &bytes) = 0;
    [[nodiscard]] virtual std::optional<QByteArray> readFile(const QString &path) const = 0;
    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual std::optional<qint64> modificationTime(const QString &path) const = 0;
    virtual bool removeFile(const QString &path) = 0;
    [[nodiscard]] virtual qint64 currentTimeMs() const = 0;

    // The names of the files in the folder, hidden ones included; empty when it cannot be read.
    [[nodiscard]] virtual QStringList fileNames(const QString &folder) const = 0;
    // Starts a program that lives on its own, never waiting for it to end; false when it could
    // not be started.
    [[nodiscard]] virtual bool startDetached(const ProgramCall &call) = 0;
};

// The machine the application runs on.
class HostSystem final : public PlatformSystem {
public:
    std::optional<QString> environmentVariable(const QString &name) const override;
    QString userFolder(UserFolder folder) const override;
    std::optional<QString> findExecutable(const QString &name) const override;
    bool isFile(const QString &path) const override;
    bool isDirectory(const QString &path) const override;
    bool makeDirectories(const QString &path) override;
    void writeFile(const QString &path, const QByteArray &bytes) override;
    std::optional<QByteArray> readFile(const QString &path) const override;
    std::optional<qint64> modificationTime(const QString &path) const override;
    bool removeFile(const QString &path) override;
    qint64 currentTimeMs() const override;
    QStringList fileNames(const QString &folder) const override;
    bool startDetached(const ProgramCall &call) override;
};

// How one family of desktops lays out the user's folders, joins paths, opens a file with its
// associated application and installs the word processors.
class DesktopPlatform {
public:
    explicit DesktopPlatform(PlatformSystem &system) : m_system(system) {}
    virtual ~DesktopPlatform() = default;
    DesktopPlatform(const DesktopPlatform &) = delete;
    DesktopPlatform &operator=(const DesktopPlatform &) = delete;

    [[nodiscard]] virtual QString homeDir() const = 0;
    [[nodiscard]] virtual QString desktopDir() const = 0;
    [[nodiscard]] virtual QString documentsDir() const = 0;
    [[nodiscard]] virtual QString joinPath(const QString &folder, const QString &name) const = 0;
    [[nodiscard]] virtual ProgramCall openCommand(const QString &path) const = 0;
    // The executables that may be Microsoft Word or LibreOffice, in the order they are tried.
    [[nodiscard]] virtual QStringList wordExecutables() const = 0;
    [[nodiscard]] virtual QStringList libreOfficeExecutables() const = 0;

    [[nodiscard]] PlatformSystem &system() const { return m_system; }

    [[nodiscard]] QString desktopFile(const QString &fileName) const;
    // The Desktop folder, created with its parents when missing; an AppError when it cannot be.
    QString ensureDesktop() const;
    // Writes the file on the Desktop (creating or replacing it) and answers its path.
    QString saveOnDesktop(const QString &fileName, const QByteArray &bytes) const;
    // Opens the file with its associated application, started detached: on desktops that
    // xdg-open does not recognise, and with `start` for some programs, the opener runs as long
    // as the program it opened, and nothing the user does next may wait for that. False when
    // the opener could not be started; it never fails otherwise.
    [[nodiscard]] bool openWithDefault(const QString &path) const;

private:
    PlatformSystem &m_system;
};

// Windows: the home folder from USERPROFILE (or HOMEDRIVE and HOMEPATH), paths joined with a
// backslash, files opened through the command interpreter's `start`, the word processors at
// their fixed installation paths.
class WindowsDesktop final : public DesktopPlatform {
public:
    using DesktopPlatform::DesktopPlatform;
    QString homeDir() const override;
    QString desktopDir() const override;
    QString documentsDir() const override;
    QString joinPath(const QString &folder, const QString &name) const override;
    ProgramCall openCommand(const QString &path) const override;
    QStringList wordExecutables() const override;
    QStringList libreOfficeExecutables() const override;
};

// Linux and other freedesktop systems: the home folder, the XDG Desktop and Documents folders,
// `xdg-open`, and LibreOffice found on PATH. Microsoft Word does not exist there.
class XdgDesktop final : public DesktopPlatform {
public:
    using DesktopPlatform::DesktopPlatform;
    QString homeDir() const override;
    QString desktopDir() const override;
    QString documentsDir() const override;
    QString joinPath(const QString &folder, const QString &name) const override;
    ProgramCall openCommand(const QString &path) const override;
    QStringList wordExecutables() const override;
    QStringList libreOfficeExecutables() const override;
};

// The user's folders and opening files, on the machine the application runs on.
class PlatformPaths {
public:
    [[nodiscard]] static DesktopPlatform &host();

    [[nodiscard]] static QString homeDir() { return host().homeDir(); }
    [[nodiscard]] static QString desktopDir() { return host().desktopDir(); }
    [[nodiscard]] static QString documentsDir() { return host().documentsDir(); }
    [[nodiscard]] static QString desktopFile(const QString &fileName) { return host().desktopFile(fileName); }
    static QString ensureDesktop() { return host().ensureDesktop(); }
    static QString saveOnDesktop(const QString &fileName, const QByteArray &bytes)
    {
        return host().saveOnDesktop(fileName, bytes);
    }
    [[nodiscard]] static bool openWithDefault(const QString &path) { return host().openWithDefault(path); }
};
