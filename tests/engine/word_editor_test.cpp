// The bridge to the word processor: finding Word and LibreOffice, the temporary copy, and
// reading it back; Windows on a scripted machine, freedesktop on this one.

#include "models/app_error.h"
#include "platform/word_editor.h"
#include "scripted_system.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The lookup rows expect the earlier entry in this list to win. With entries 4 and 0 installed,
// entry 0 is started; with 3 and 4, entry 3 is.
const QStringList kWordPaths{
    "C:\\Program Files\\Microsoft Office\\root\\Office16\\WINWORD.EXE",
    "C:\\Program Files (x86)\\Microsoft Office\\root\\Office16\\WINWORD.EXE",
    "C:\\Program Files\\Microsoft Office\\Office16\\WINWORD.EXE",
    "C:\\Program Files (x86)\\Microsoft Office\\Office16\\WINWORD.EXE",
    "C:\\Program Files\\Microsoft Office\\Office15\\WINWORD.EXE",
};
const QString kLibreOffice = "C:\\Program Files\\LibreOffice\\program\\soffice.exe";

// Members are built in declaration order, and each one takes the one above it. Moving platform or
// bridge above system would hand them an object not yet constructed.
struct WindowsMachine {
    ScriptedSystem system;
    WindowsDesktop platform{system};
    WordProcessorBridge bridge{platform};

    explicit WindowsMachine(const QStringList &installed = {})
    {
        // The home folder comes from this variable, and the temporary copies are expected under
        // its Documents\scrivela_edit.
        system.environment.insert("USERPROFILE", "C:\\Users\\office");
        for (const QString &executable : installed)
            system.files.insert(executable, "exe");
    }
};

// A missing or unreadable file reads as an empty string, so a retrying comparison keeps waiting
// until the launched process has written its record.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class WordEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Windows -------------------------------------------------------------------------

    void windowsWordLookup_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started");
        QTest::newRow("only Office15") << QStringList{kWordPaths[4]} << kWordPaths[4];
        QTest::newRow("first path preferred") << QStringList{kWordPaths[4], kWordPaths[0]} << kWordPaths[0];
        QTest::newRow("x86 Office16") << QStringList{kWordPaths[3], kWordPaths[4]} << kWordPaths[3];
        QTest::newRow("no Word") << QStringList{kLibreOffice} << QString();
    }
    void windowsWordLookup()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        WindowsMachine machine(installed);
        // The copy need not exist; the bridge only passes the path on as the program's single
        // argument.
        const QString copy = "C:\\Users\\office\\Documents\\scrivela_edit\\contracte_edit_1_5.docx";
        QCOMPARE(machine.bridge.wordInstalled(), !started.isEmpty());
        QCOMPARE(machine.bridge.openInWord(copy), !started.isEmpty());
        const QList<ProgramCall> expected =
            started.isEmpty() ? QList<ProgramCall>{} : QList<ProgramCall>{{started, {copy}}};
        QCOMPARE(machine.system.startedDetached, expected);
    }

    void windowsLibreOffice_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("missing") << false;
    }
    void windowsLibreOffice()
    {
        QFETCH(bool, installed);
        WindowsMachine machine(installed ? QStringList{kLibreOffice} : QStringList{});
        QCOMPARE(machine.bridge.libreOfficeInstalled(), installed);
        // The path with a space has to reach the program whole, as one argument.
        QCOMPARE(machine.bridge.openInLibreOffice("C:\\x y.docx"), installed);
        const QList<ProgramCall> expected =
            installed ? QList<ProgramCall>{{kLibreOffice, {"C:\\x y.docx"}}} : QList<ProgramCall>{};
        QCOMPARE(machine.system.startedDetached, expected);
        // Word stays missing; nothing else was started.
        QVERIFY(!machine.bridge.openInWord("C:\\x y.docx"));
        QCOMPARE(machine.system.startedDetached, expected);
    }

    void windowsStartFailureReachesTheCaller()
    {
        WindowsMachine machine({kWordPaths[2]});
        // With starting refused, openInWord throws instead of returning false. A Word that is
        // missing returns false, while a Word that cannot start reaches the caller as an error.
        machine.system.detachedStartWorks = false;
        QVERIFY_THROWS_EXCEPTION(AppError, machine.bridge.openInWord("C:\\a.docx"));
    }

    void copyExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        // The extension is the text after the last dot, lowercased. Whenever it is missing or
        // holds anything outside plain ASCII letters and digits, "docx" is used instead.
        QTest::newRow("upper case") << "Raport.DOCX"
                                    << "docx";
        QTest::newRow("several dots") << "arhiva.v2.Tar.GZ"
                                      << "gz";
        QTest::newRow("digits") << "carte.mp3"
                                << "mp3";
        QTest::newRow("no dot") << "contract"
                                << "docx";
        QTest::newRow("empty") << ""
                               << "docx";
        QTest::newRow("ends in a dot") << "contract."
                                       << "docx";
        // The last dot here comes after the final separator, so the suffix "bashrc" holds only
        // letters and is accepted as it stands.
        QTest::newRow("path after the dot") << "x.docx/../../../.bashrc"
                                            << "bashrc";
        QTest::newRow("separator in the extension") << "x.pdf/evil"
                                                    << "docx";
        QTest::newRow("Windows separator") << "x.pdf\\..\\evil"
                                           << "docx";
        QTest::newRow("space") << "x.do cx"
                               << "docx";
        QTest::newRow("diacritic") << "x.ăbc"
                                   << "docx";
        QTest::newRow("control character") << QString("x.do") + QChar(1) << "docx";
        // Seventeen letters is over the allowed length, so the fallback is used.
        QTest::newRow("too long") << "x." + QString(17, u'a') << "docx";
    }
    void copyExtension()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        QCOMPARE(WordProcessorBridge::copyExtension(fileName), extension);
    }

    // A ZIP-based document still being written has no closing record yet; other kinds cannot
    // be told apart and are taken as they are.
    void looksComplete_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        // start opens with the ZIP local-file signature and is 15 bytes long. closing is the
        // 22-byte end record: its signature and 18 zero bytes.
        const QByteArray start("PK\3\4 o intrare", 15);
        const QByteArray closing = QByteArray("PK\5\6", 4) + QByteArray(18, '\0');
        // Here the last two of the 18 bytes carry a comment length of 3 (little-endian), followed
        // by the three comment bytes. The end record therefore sits 3 bytes before the end and
        // must still be found.
        const QByteArray commented = QByteArray("PK\5\6", 4) + QByteArray(16, '\0') + QByteArray("\3\0abc", 5);
        for (const char *zip : {"docx", "xlsx", "pptx", "odt", "ods", "odp"}) {
            QTest::addRow("%s whole", zip) << zip << start + closing << true;
            QTest::addRow("%s with a comment", zip) << zip << start + commented << true;
            QTest::addRow("%s without its closing record", zip) << zip << start << false;
            // Ten bytes of the end record are too few for a whole record, so the archive counts as
            // still being written.
            QTest::addRow("%s cut inside its closing record", zip) << zip << start + closing.left(10) << false;
            // The end record is present, but the bytes do not begin as an archive, which is enough
            // to reject them.
            QTest::addRow("%s not an archive", zip) << zip << QByteArray("<html>") + closing << false;
        }
        // Only the ZIP-based kinds are checked, so a truncated PDF is still taken as complete.
        QTest::newRow("pdf cut short") << "pdf" << QByteArray("%PDF-1.7 ") << true;
        QTest::newRow("txt") << "txt" << QByteArray("text") << true;
    }
    void looksComplete()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QCOMPARE(WordProcessorBridge::looksComplete(extension, bytes), complete);
    }

    void windowsTempCopy()
    {
        WindowsMachine machine;
        const QString folder = "C:\\Users\\office\\Documents\\scrivela_edit";
        // The copy's name is built from the record id 12, the clock value and the extension
        // lowercased by copyExtension; the folder is created on the way.
        const QString path = machine.bridge.writeTempFile(12, "Raport.DOCX", "continut");
        QCOMPARE(path, folder + "\\contracte_edit_12_1700000000123.docx");
        QVERIFY(machine.system.directories.contains(folder));
        QCOMPARE(machine.system.files.value(path), QByteArray("continut"));

        // A second edit in the same millisecond gets a copy of its own.
        const QString second = machine.bridge.writeTempFile(12, "", "altul");
        QCOMPARE(second, folder + "\\contracte_edit_12_1700000000124.docx");
        QCOMPARE(machine.system.files.value(path), QByteArray("continut"));

        // Moving the clock after the write shows that lastModified reports when the file was
        // written, not the current time.
        machine.system.now += 1000;
        QCOMPARE(machine.bridge.lastModified(second), qint64(1700000000123));
        QCOMPARE(machine.bridge.readBytes(second), std::optional<QByteArray>("altul"));
        machine.bridge.cleanup(second);
        // A removed copy reads as modification time 0 and no bytes, the same as one that never
        // existed.
        QCOMPARE(machine.bridge.lastModified(second), qint64(0));
        QCOMPARE(machine.bridge.readBytes(second), std::optional<QByteArray>());
    }

    // Only documents are copied, so that only documents are ever opened: a template named
    // like a program or a script, also behind a right-to-left mark, is refused.
    void onlyDocumentsAreCopiedForEditing_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("copied");
        for (const char *document :
             {"docx", "doc", "odt", "rtf", "xlsx", "xls", "ods", "pptx", "ppt", "odp", "pdf", "txt"})
            QTest::addRow("%s", document) << QStringLiteral("Model.") + document << true;
        QTest::newRow("no extension") << "Model" << true;
        for (const char *program : {"bat", "exe", "hta", "js", "cmd", "vbs", "lnk", "html", "sh"})
            QTest::addRow("%s", program) << QStringLiteral("Model.") + program << false;
        // The override character only changes how the name is displayed; the text after its last
        // dot is still "bat", so it is refused like any other script.
        QTest::newRow("right-to-left mark") << QString(u"Model\u202Excod.bat"_qs) << false;
    }
    void onlyDocumentsAreCopiedForEditing()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, copied);
        WindowsMachine machine;
        if (copied) {
            QVERIFY(!machine.bridge.writeTempFile(3, fileName, "x").isEmpty());
        } else {
            QVERIFY_THROWS_EXCEPTION(AppError, machine.bridge.writeTempFile(3, fileName, "x"));
            // A refused template leaves no file behind.
            QVERIFY(machine.system.files.isEmpty());
        }
    }

    void windowsTempFolderCannotBeCreated()
    {
        WindowsMachine machine;
        // makeDirectories now fails for the copy folder, so writeTempFile must throw before
        // writing any file.
        machine.system.uncreatableDirectories.insert("C:\\Users\\office\\Documents\\scrivela_edit");
        QVERIFY_THROWS_EXCEPTION(AppError, machine.bridge.writeTempFile(1, "a.docx", "x"));
        QVERIFY(machine.system.files.isEmpty());
    }

    // --- This machine ----------------------------------------------------------------------

    void init()
    {
        // init runs before every test, the Windows ones included. It saves the variables that the
        // host tests change so that cleanup can put them back.
        m_saved.clear();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "PATH"})
            m_saved.insert(name, qgetenv(name));
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // The Documents folder and its copies then land inside a fresh temporary home, which is
        // removed with m_home.
        qputenv("HOME", m_home->path().toLocal8Bit());
        // No user-dirs file: the Documents folder is the default one under the home folder.
        qputenv("XDG_CONFIG_HOME", QDir(m_home->path()).filePath(".config").toLocal8Bit());
    }
    void cleanup()
    {
        // The values saved in init are written back after each test, so a changed PATH or HOME
        // does not leak into the next one.
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
    }

    void hostTempCopyCycle()
    {
        HostSystem system;
        XdgDesktop platform(system);
        WordProcessorBridge bridge(platform);
        const QString folder = m_home->path() + "/Documents/scrivela_edit";

        // The leading "../../" does not escape the copy folder; only the extension is taken from
        // the template's name.
        const QString first = bridge.writeTempFile(7, "../../Contract.DOCX", "unu");
        QCOMPARE(QFileInfo(first).absolutePath(), folder);
        QVERIFY2(QFileInfo(first).fileName().startsWith("contracte_edit_7_"), qPrintable(first));
        QVERIFY(first.endsWith(".docx"));
        // Two copies of the same record must not overwrite each other, which the count of two
        // files in the folder confirms.
        const QString second = bridge.writeTempFile(7, "Contract.docx", "doi");
        QVERIFY(first != second);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        QCOMPARE(bridge.readBytes(first), std::optional<QByteArray>("unu"));
        // The time reported is the file system's own modification time, in milliseconds since the
        // epoch.
        QCOMPARE(bridge.lastModified(first), QFileInfo(first).lastModified().toMSecsSinceEpoch());
        QVERIFY(bridge.lastModified(first) > 0);

        bridge.cleanup(first);
        QVERIFY(!QFile::exists(first));
        QCOMPARE(bridge.lastModified(first), qint64(0));
        QCOMPARE(bridge.readBytes(first), std::optional<QByteArray>());
        bridge.cleanup(first); // already gone: nothing happens
        QVERIFY(QFile::exists(second));
    }

    void hostWordProcessors_data()
    {
        QTest::addColumn<bool>("libreOfficeOnPath");
        QTest::newRow("LibreOffice on PATH") << true;
        QTest::newRow("nothing installed") << false;
    }
    void hostWordProcessors()
    {
        QFETCH(bool, libreOfficeOnPath);
        // A stand-in soffice records the file it is started on instead of opening a window.
        QTemporaryDir bin;
        const QString record = bin.filePath("opened");
        if (libreOfficeOnPath)
            TestFiles::writeExecutable(bin.filePath("soffice"),
                                       "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toLocal8Bit() + "'\n");
        // PATH holds only this folder, so in the "nothing installed" row no soffice can be found;
        // cleanup restores the saved PATH.
        qputenv("PATH", bin.path().toLocal8Bit());

        HostSystem system;
        XdgDesktop platform(system);
        WordProcessorBridge bridge(platform);
        // The space checks that the whole path arrives as the single "$1" of the script.
        const QString copy = m_home->path() + "/a b.docx";
        // On this machine Word is never reported installed, and opening in it returns false
        // without starting anything.
        QVERIFY(!bridge.wordInstalled());
        QVERIFY(!bridge.openInWord(copy));
        QCOMPARE(bridge.libreOfficeInstalled(), libreOfficeOnPath);
        QCOMPARE(bridge.openInLibreOffice(copy), libreOfficeOnPath);
        // The detached process writes its record when it gets to run.
        if (libreOfficeOnPath)
            QTRY_COMPARE(readText(record), copy);
    }

private:
    // The home is recreated in each init, and replacing the pointer deletes the previous temporary
    // folder.
    std::unique_ptr<QTemporaryDir> m_home;
    // This maps each variable name to its value as read before the test.
    QHash<QByteArray, QByteArray> m_saved;
};

QTEST_GUILESS_MAIN(WordEditorTest)
#include "word_editor_test.moc"
