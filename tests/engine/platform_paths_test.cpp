// The user's folders and opening files: the Windows conventions on a scripted machine, and
// the freedesktop ones on this machine.

#include "await.h"
#include "document/export_file_name.h"
#include "models/app_error.h"
#include "scripted_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QHash<QString, QString> environmentOf(const QStringList &assignments)
{
    QHash<QString, QString> environment;
    for (const QString &assignment : assignments) {
        const qsizetype equals = assignment.indexOf(u'=');
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return environment;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeExecutable(const QString &path, const QByteArray &script)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class PlatformPathsTest : public QObject {
    Q_OBJECT

private slots:
    // --- Windows -------------------------------------------------------------------------

    void windowsFolders_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("documents");
        QTest::newRow("USERPROFILE") << QStringList{"USERPROFILE=C:\\Users\\office", "HOMEDRIVE=D:"}
                                     << "C:\\Users\\office"
                                     << "C:\\Users\\office\\Desktop"
                                     << "C:\\Users\\office\\Documents";
        QTest::newRow("empty USERPROFILE still wins")
            << QStringList{"USERPROFILE=", "HOMEDRIVE=D:", "HOMEPATH=\\x"} << ""
            << "\\Desktop"
            << "\\Documents";
        QTest::newRow("HOMEDRIVE and HOMEPATH")
            << QStringList{"HOMEDRIVE=D:", "HOMEPATH=\\Users\\office"} << "D:\\Users\\office"
            << "D:\\Users\\office\\Desktop"
            << "D:\\Users\\office\\Documents";
        QTest::newRow("HOMEPATH alone") << QStringList{"HOMEPATH=\\Users\\ana"} << "C:\\Users\\ana"
                                        << "C:\\Users\\ana\\Desktop"
                                        << "C:\\Users\\ana\\Documents";
        QTest::newRow("HOMEDRIVE alone") << QStringList{"HOMEDRIVE=E:"} << "E:\\"
                                         << "E:\\\\Desktop"
                                         << "E:\\\\Documents";
        QTest::newRow("nothing set") << QStringList{} << "C:\\"
                                     << "C:\\\\Desktop"
                                     << "C:\\\\Documents";
    }
    void windowsFolders()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, home);
        QFETCH(QString, desktop);
        QFETCH(QString, documents);
        ScriptedSystem system;
        system.environment = environmentOf(environment);
        const WindowsDesktop windows(system);
        QCOMPARE(windows.homeDir(), home);
        QCOMPARE(windows.desktopDir(), desktop);
        QCOMPARE(windows.documentsDir(), documents);
        QCOMPARE(windows.desktopFile("Contract_12_2025.pdf"), desktop + "\\Contract_12_2025.pdf");
    }

    void windowsEnsureDesktop_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("creatable");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("created when missing") << false << true << true;
        QTest::newRow("kept when present") << true << false << true;
        QTest::newRow("cannot be created") << false << false << false;
    }
    void windowsEnsureDesktop()
    {
        QFETCH(bool, exists);
        QFETCH(bool, creatable);
        QFETCH(bool, succeeds);
        ScriptedSystem system;
        system.environment = environmentOf({"USERPROFILE=C:\\Users\\office"});
        const QString desktop = "C:\\Users\\office\\Desktop";
        if (exists)
            system.directories.insert(desktop);
        if (!creatable)
            system.uncreatableDirectories.insert(desktop);
        const WindowsDesktop windows(system);

        if (!succeeds) {
            try {
                windows.saveOnDesktop("Contract_1.pdf", "pdf");
                QFAIL("the Desktop cannot be created, yet nothing failed");
            } catch (const AppError &error) {
                QVERIFY2(error.text().contains(desktop), qPrintable(error.text()));
            }
            QVERIFY(system.files.isEmpty());
            return;
        }
        QCOMPARE(windows.ensureDesktop(), desktop);
        QVERIFY(system.directories.contains(desktop));
        // A second export replaces the first.
        QCOMPARE(windows.saveOnDesktop("Contract_1.pdf", "first"), desktop + "\\Contract_1.pdf");
        windows.saveOnDesktop("Contract_1.pdf", "second");
        QCOMPARE(system.files.value(desktop + "\\Contract_1.pdf"), QByteArray("second"));
    }

    void windowsOpenWithDefault_data()
    {
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("exit code 0") << std::optional<int>(0) << true;
        QTest::newRow("exit code 1") << std::optional<int>(1) << false;
        QTest::newRow("no command interpreter") << std::optional<int>() << false;
    }
    void windowsOpenWithDefault()
    {
        QFETCH(std::optional<int>, exitCode);
        QFETCH(bool, opened);
        ScriptedSystem system;
        system.exitCode = exitCode;
        const WindowsDesktop windows(system);
        const QString path = "C:\\Users\\office\\Desktop\\Contract 12 2025.pdf";
        QCOMPARE(await(windows.openWithDefault(path)), opened);
        QCOMPARE(system.ranToEnd, (QList<ProgramCall>{{"cmd", {"/c", "start", "", path}}}));
    }

    void aDocumentNumberCannotRunACommandThroughTheOpener()
    {
        ScriptedSystem system;
        system.environment.insert("USERPROFILE", "C:\\Users\\office");
        const WindowsDesktop windows(system);
        const QString path = windows.desktopFile(
            ExportFileName::forDocument(DocumentKind::Contract, "1&calc|x^y%PATH%!z!<a>(b)", "pdf"));
        QVERIFY(await(windows.openWithDefault(path)));
        const QString handed = system.ranToEnd.constFirst().arguments.constLast();
        QCOMPARE(handed, QStringLiteral("C:\\Users\\office\\Desktop\\Contract_1_calc_x_y_PATH__z__a_(b).pdf"));
        for (const QChar special : QStringLiteral("&|^%!<>"))
            QVERIFY2(!handed.contains(special), qPrintable(handed));
    }

    // --- This machine ----------------------------------------------------------------------

    void init()
    {
        m_savedEnvironment.clear();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "PATH"})
            m_savedEnvironment.insert(name, qgetenv(name));
        m_homeFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_homeFolder->isValid());
        QDir(home()).mkpath(".config");
        QFile dirs(QDir(home()).filePath(".config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Birou\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documente\"\n");
        dirs.close();
        qputenv("HOME", home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(home()).filePath(".config").toLocal8Bit());
    }
    void cleanup()
    {
        for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it)
            qputenv(it.key().constData(), it.value());
    }

    void xdgFolders()
    {
        HostSystem system;
        const XdgDesktop xdg(system);
        const QString home = this->home();
        QCOMPARE(xdg.homeDir(), home);
        QCOMPARE(xdg.desktopDir(), home + "/Birou");
        QCOMPARE(xdg.documentsDir(), home + "/Documente");
        QCOMPARE(xdg.desktopFile("Contract_12_2025.pdf"), home + "/Birou/Contract_12_2025.pdf");
        QCOMPARE(xdg.openCommand(home + "/a b.pdf"), (ProgramCall{"xdg-open", {home + "/a b.pdf"}}));
        // The application's own paths are these.
        QCOMPARE(PlatformPaths::desktopDir(), home + "/Birou");
    }

    void xdgSaveOnDesktop()
    {
        HostSystem system;
        const XdgDesktop xdg(system);
        QVERIFY(!QDir(home() + "/Birou").exists());
        const QString path = xdg.saveOnDesktop("Contract_12_2025.pdf", "first");
        QCOMPARE(path, home() + "/Birou/Contract_12_2025.pdf");
        xdg.saveOnDesktop("Contract_12_2025.pdf", "second");
        QCOMPARE(readAll(path), QString("second"));
    }

    void xdgDesktopCannotBeCreated()
    {
        // A file where the Desktop folder should be.
        QFile blocker(home() + "/Birou");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HostSystem system;
        const XdgDesktop xdg(system);
        QVERIFY_THROWS_EXCEPTION(AppError, xdg.saveOnDesktop("Contract_1.pdf", "x"));
    }

    void xdgOpenWithDefault_data()
    {
        QTest::addColumn<QByteArray>("opener");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opener succeeds") << QByteArray("exit 0") << true;
        QTest::newRow("opener fails") << QByteArray("exit 4") << false;
        QTest::newRow("no opener installed") << QByteArray() << false;
    }
    void xdgOpenWithDefault()
    {
        QFETCH(QByteArray, opener);
        QFETCH(bool, opened);
        // xdg-open would start a viewer; a stand-in on PATH records what it was given.
        QTemporaryDir bin;
        const QString record = bin.filePath("args");
        if (!opener.isEmpty())
            writeExecutable(bin.filePath("xdg-open"),
                            "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.toLocal8Bit() + "'\n" + opener + "\n");
        qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
        if (opener.isEmpty())
            qputenv("PATH", bin.path().toLocal8Bit());

        HostSystem system;
        const XdgDesktop xdg(system);
        const QString path = home() + "/Birou/Contract 12 2025.pdf";
        QCOMPARE(await(xdg.openWithDefault(path)), opened);
        if (!opener.isEmpty())
            QCOMPARE(readAll(record), "1|" + path + "|");
    }

    void hostRunsPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::newRow("exit code") << "sh" << QStringList{"-c", "exit 3"} << std::optional<int>(3);
        QTest::newRow("argument with spaces stays one")
            << "sh" << QStringList{"-c", "[ \"$#\" = 1 ] && [ \"$1\" = 'C:\\a b\\c.pdf' ]", "sh", "C:\\a b\\c.pdf"}
            << std::optional<int>(0);
        QTest::newRow("empty argument stays")
            << "sh" << QStringList{"-c", "[ \"$#\" = 2 ] && [ -z \"$1\" ]", "sh", "", "x"} << std::optional<int>(0);
        QTest::newRow("missing program") << "scrivela-no-such-program" << QStringList{} << std::optional<int>();
    }
    void hostRunsPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<int>, exitCode);
        HostSystem system;
        QCOMPARE(await(system.runToEnd({program, arguments})), exitCode);
    }

private:
    QString home() const { return m_homeFolder->path(); }

    std::unique_ptr<QTemporaryDir> m_homeFolder;
    QHash<QByteArray, QByteArray> m_savedEnvironment;
};

QTEST_GUILESS_MAIN(PlatformPathsTest)
#include "platform_paths_test.moc"
