// The user's folders and opening files: the Windows conventions on a scripted machine, and
// the freedesktop ones on this machine.

#include "document/export_file_name.h"
#include "models/app_error.h"
#include "scripted_system.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks two ways of finding the user's home, Desktop and Documents folders and of opening a file
// with its default program: WindowsDesktop, which reads environment variables from a
// ScriptedSystem and records commands instead of running them, and XdgDesktop, which reads the
// real environment and a user-dirs.dirs file through HostSystem. The QTest runner calls init
// before, and cleanup after, every test function, including the Windows ones. init saves HOME,
// XDG_CONFIG_HOME and PATH, creates a fresh temporary home holding its own .config, and points
// both variables at it. cleanup puts the saved values back. environmentOf builds the map that
// ScriptedSystem reads, and readAll reads back what launched scripts write.
QHash<QString, QString> environmentOf(const QStringList &assignments)
{
    QHash<QString, QString> environment;
    for (const QString &assignment : assignments) {
        // Splits at the first '=', so a value may itself contain '='. For example, "USERPROFILE="
        // gives the name USERPROFILE with an empty value, which the "empty USERPROFILE" row relies
        // on.
        const qsizetype equals = assignment.indexOf(u'=');
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return environment;
}

QString readAll(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file yields an empty string. The QTRY polls below treat that as "not
    // written yet" and retry.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class PlatformPathsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Windows -------------------------------------------------------------------------

    void windowsFolders_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("documents");
        // USERPROFILE is expected to take precedence over HOMEDRIVE, so D: is ignored here.
        QTest::newRow("USERPROFILE") << QStringList{"USERPROFILE=C:\\Users\\office", "HOMEDRIVE=D:"}
                                     << "C:\\Users\\office"
                                     << "C:\\Users\\office\\Desktop"
                                     << "C:\\Users\\office\\Documents";
        // An empty USERPROFILE still counts as set. Home comes out empty, HOMEDRIVE and HOMEPATH
        // are not consulted, and the folders become bare "\Desktop" and "\Documents".
        QTest::newRow("empty USERPROFILE still wins")
            << QStringList{"USERPROFILE=", "HOMEDRIVE=D:", "HOMEPATH=\\x"} << ""
            << "\\Desktop"
            << "\\Documents";
        QTest::newRow("HOMEDRIVE and HOMEPATH")
            << QStringList{"HOMEDRIVE=D:", "HOMEPATH=\\Users\\office"} << "D:\\Users\\office"
            << "D:\\Users\\office\\Desktop"
            << "D:\\Users\\office\\Documents";
        // Without HOMEDRIVE, the drive is expected to default to C:, which is prefixed to
        // HOMEPATH.
        QTest::newRow("HOMEPATH alone") << QStringList{"HOMEPATH=\\Users\\ana"} << "C:\\Users\\ana"
                                        << "C:\\Users\\ana\\Desktop"
                                        << "C:\\Users\\ana\\Documents";
        // With only a drive, home is the drive root "E:\". Joining then adds another backslash, so
        // the table expects the doubled separator in "E:\\Desktop". The "nothing set" row has the
        // same shape with C:.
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
        // desktopFile is expected to append one backslash and the name to whatever desktopDir
        // returned, including the doubled-separator cases.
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
        // The "kept when present" row marks the folder both present and uncreatable. It succeeds
        // only if an existing Desktop is used without trying to create it again.
        if (exists)
            system.directories.insert(desktop);
        if (!creatable)
            system.uncreatableDirectories.insert(desktop);
        const WindowsDesktop windows(system);

        // When the folder can't be created, saveOnDesktop must throw an AppError whose text names
        // the Desktop path, and no file may have been written.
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
        // ensureDesktop returns the folder path and leaves it registered as an existing directory
        // in the scripted system.
        QCOMPARE(windows.ensureDesktop(), desktop);
        QVERIFY(system.directories.contains(desktop));
        // A second export replaces the first.
        QCOMPARE(windows.saveOnDesktop("Contract_1.pdf", "first"), desktop + "\\Contract_1.pdf");
        windows.saveOnDesktop("Contract_1.pdf", "second");
        QCOMPARE(system.files.value(desktop + "\\Contract_1.pdf"), QByteArray("second"));
    }

    void windowsOpenWithDefault_data()
    {
        QTest::addColumn<bool>("interpreterStarts");
        QTest::newRow("started") << true;
        QTest::newRow("no command interpreter") << false;
    }
    void windowsOpenWithDefault()
    {
        QFETCH(bool, interpreterStarts);
        ScriptedSystem system;
        system.detachedStartWorks = interpreterStarts;
        const WindowsDesktop windows(system);
        const QString path = "C:\\Users\\office\\Desktop\\Contract 12 2025.pdf";
        QCOMPARE(windows.openWithDefault(path), interpreterStarts);
        // The expected call is cmd /c start with an empty argument before the path. The empty
        // argument fills start's window-title slot, so a path with spaces is not taken as the
        // title.
        const QList<ProgramCall> started{{"cmd", {"/c", "start", "", path}}};
        // When the interpreter cannot start, openWithDefault returns false and no call is
        // recorded.
        QCOMPARE(system.startedDetached, interpreterStarts ? started : QList<ProgramCall>());
    }

    void aDocumentNumberCannotRunACommandThroughTheOpener()
    {
        ScriptedSystem system;
        system.environment.insert("USERPROFILE", "C:\\Users\\office");
        const WindowsDesktop windows(system);
        // The document number is full of cmd metacharacters. ExportFileName must turn each of &,
        // |, ^, %, !, <, > into '_' while keeping the parentheses. For example, "%PATH%!z!"
        // becomes "_PATH__z_", so the path handed to cmd cannot chain or expand commands.
        const QString path = windows.desktopFile(
            ExportFileName::forDocument(DocumentType::Contract, "1&calc|x^y%PATH%!z!<a>(b)", "pdf"));
        QVERIFY(windows.openWithDefault(path));
        // The path is the last argument of the first, and only, recorded detached start.
        const QString handed = system.startedDetached.constFirst().arguments.constLast();
        QCOMPARE(handed, QStringLiteral("C:\\Users\\office\\Desktop\\Contract_1_calc_x_y_PATH__z__a_(b).pdf"));
        for (const QChar special : QStringLiteral("&|^%!<>"))
            QVERIFY2(!handed.contains(special), qPrintable(handed));
    }

    // --- This machine ----------------------------------------------------------------------

    void init()
    {
        m_savedEnvironment.clear();
        // qgetenv returns the current values, or empty ones for unset variables. cleanup writes
        // these back after every test function.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "PATH"})
            m_savedEnvironment.insert(name, qgetenv(name));
        // Replacing the pointer destroys the previous QTemporaryDir, which removes the last test's
        // home, so each function starts with no Desktop folder.
        m_homeFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_homeFolder->isValid());
        QDir(home()).mkpath(".config");
        QFile dirs(QDir(home()).filePath(".config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // Both entries are written relative to $HOME, so the tests also check that $HOME is
        // expanded. Birou itself is not created here.
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Birou\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documente\"\n");
        dirs.close();
        // Both variables must point at the temporary home before any XdgDesktop or PlatformPaths
        // call reads them.
        qputenv("HOME", home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(home()).filePath(".config").toLocal8Bit());
    }
    void cleanup()
    {
        // Restoring PATH matters because xdgOpenWithDefaultNeverWaitsForTheOpener replaces it with
        // a folder of its own.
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
        // The opener gets the path as one argument, spaces intact, with no shell quoting.
        QCOMPARE(xdg.openCommand(home + "/a b.pdf"), (ProgramCall{"xdg-open", {home + "/a b.pdf"}}));
        // The application's own paths are these.
        QCOMPARE(PlatformPaths::desktopDir(), home + "/Birou");
    }

    void xdgSaveOnDesktop()
    {
        HostSystem system;
        const XdgDesktop xdg(system);
        // The Desktop starts absent, so the first save has to create it. The second save with the
        // same name must overwrite rather than fail or rename.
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
        // A plain file occupies the Desktop path, so making the folder must fail and surface as an
        // AppError.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HostSystem system;
        const XdgDesktop xdg(system);
        QVERIFY_THROWS_EXCEPTION(AppError, xdg.saveOnDesktop("Contract_1.pdf", "x"));
    }

    // On a desktop it does not recognise, xdg-open runs the viewer in the foreground and ends
    // with it; opening must not wait for that.
    void xdgOpenWithDefaultNeverWaitsForTheOpener_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("opener installed") << true;
        QTest::newRow("no opener installed") << false;
    }
    void xdgOpenWithDefaultNeverWaitsForTheOpener()
    {
        QFETCH(bool, installed);
        QTemporaryDir bin;
        // The script writes this record only after viewer-closed exists. It polls 600 times at 0.1
        // s, so it gives up after about 60 seconds.
        const QByteArray record = bin.filePath("args").toLocal8Bit();
        const QByteArray viewerClosed = bin.filePath("viewer-closed").toLocal8Bit();
        if (installed)
            TestFiles::writeExecutable(bin.filePath("xdg-open"),
                                       "#!/bin/sh\n"
                                       "i=0; while [ ! -e '" +
                                           viewerClosed +
                                           "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                           "printf '%s|' \"$#\" \"$@\" > '" +
                                           record + "'\n");
        // The stand-in needs the system's tools; without it, no opener may be found at all.
        qputenv("PATH", installed ? bin.path().toLocal8Bit() + ":/usr/bin:/bin" : bin.path().toLocal8Bit());

        // With no opener on PATH, openWithDefault must return false rather than throw.
        HostSystem system;
        const XdgDesktop xdg(system);
        const QString path = home() + "/Birou/Contract 12 2025.pdf";
        QCOMPARE(xdg.openWithDefault(path), installed);
        if (!installed)
            return;
        // The script cannot finish before the marker exists. A missing record therefore shows that
        // openWithDefault returned while the opener was still running.
        QVERIFY2(!QFile::exists(record), "the opener is still running: nothing waited for it");
        QFile closing(QString::fromLocal8Bit(viewerClosed));
        QVERIFY(closing.open(QIODevice::WriteOnly));
        // Creating the marker lets the script finish. It prints the argument count, then each
        // argument, so "1|path|" proves the spaced path arrived as a single argument.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(record), "1|" + path + "|", 30000);
    }

    void hostStartsPrograms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("received");
        QTest::newRow("argument with spaces stays one") << QStringList{"C:\\a b\\c.pdf"} << "1|C:\\a b\\c.pdf|";
        QTest::newRow("empty argument stays") << QStringList{"", "x"} << "2||x|";
    }
    void hostStartsPrograms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, received);
        QTemporaryDir bin;
        const QString record = bin.filePath("args");
        const QString program = bin.filePath("program");
        // The script writes to a .part file and then renames it, so the polling readAll never sees
        // a half-written record.
        TestFiles::writeExecutable(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.toLocal8Bit() +
                                                ".part'\n"
                                                "mv '" +
                                                record.toLocal8Bit() + ".part' '" + record.toLocal8Bit() + "'\n");
        HostSystem system;
        // startDetached returns as soon as the program is started. The record is awaited by
        // polling.
        QVERIFY(system.startDetached({program, arguments}));
        QTRY_COMPARE_WITH_TIMEOUT(readAll(record), received, 30000);
        // A program that cannot be found must make startDetached return false.
        QVERIFY(!system.startDetached({"scrivela-no-such-program", {}}));
    }

private:
    QString home() const { return m_homeFolder->path(); }

    // Held by pointer so that init can replace it with a fresh folder before each test function.
    std::unique_ptr<QTemporaryDir> m_homeFolder;
    // Keys are variable names and values are what qgetenv returned, empty for variables that were
    // unset.
    QHash<QByteArray, QByteArray> m_savedEnvironment;
};

// Runs under QCoreApplication, since none of these tests needs a GUI.
QTEST_GUILESS_MAIN(PlatformPathsTest)
#include "platform_paths_test.moc"
