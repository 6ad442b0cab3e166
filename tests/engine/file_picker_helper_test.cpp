// Choosing a file to upload and a place to save a download. The native dialogs cannot be
// shown here, so scripted dialogs answer as the user would.

#include "await.h"
#include "models/app_error.h"
#include "platform/file_picker_helper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Dialogs that answer with the prepared openAnswer or saveAnswer and record the title, filters and
// suggested name they were asked with. Tests can then check both what FilePickerHelper asked and
// what it did with the answer.
class ScriptedDialogs final : public FileDialogs {
public:
    // Given back as the user's choice; an empty list is how a cancelled open dialog answers.
    QList<QUrl> openAnswer;
    // Left unset, it answers as a cancelled save dialog, as saveCancelled relies on.
    std::optional<QUrl> saveAnswer;
    // Written by both choose methods, so it holds the title of the last call.
    QString askedTitle;
    QStringList askedFilters;
    QString askedName;

    QCoro::Task<QList<QUrl>> chooseFileToOpen(QString title, QStringList nameFilters) override
    {
        askedTitle = title;
        askedFilters = nameFilters;
        co_return openAnswer;
    }
    QCoro::Task<std::optional<QUrl>> chooseFileToSave(QString title, QString suggestedName) override
    {
        askedTitle = title;
        askedName = suggestedName;
        co_return saveAnswer;
    }
    // Folder choice is not exercised by these tests and always answers as cancelled.
    QCoro::Task<std::optional<QUrl>> chooseFolder(QString) override { co_return std::nullopt; }
};

} // namespace

class FilePickerHelperTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One filter lists each extension in lower case and then upper case, keeping the given order.
    // An empty list gives the single any-file filter.
    void nameFilters_data()
    {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("documents") << QStringList{"doc", "docx", "pdf"}
                                   << QStringList{"Fișiere acceptate (*.doc *.DOC *.docx *.DOCX *.pdf *.PDF)"};
        QTest::newRow("one") << QStringList{"docx"} << QStringList{"Fișiere acceptate (*.docx *.DOCX)"};
        QTest::newRow("any file") << QStringList{} << QStringList{"Toate fișierele (*)"};
    }
    void nameFilters()
    {
        QFETCH(QStringList, extensions);
        QFETCH(QStringList, filters);
        QCOMPARE(FilePickerHelper::nameFilters(extensions), filters);
    }

    // A file whose name has Romanian letters and a space, holding bytes that begin with the zip
    // signature .docx files carry. The result must have the file's base name and exactly its
    // bytes.
    void pickDocument()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("Contract ăș.docx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("PK\x03\x04 conținut", 14));
        file.close();

        ScriptedDialogs dialogs;
        dialogs.openAnswer = {QUrl::fromLocalFile(path)};
        // The dialog answers with a file URL, and pickDocument must turn it into the local file it
        // reads.
        const auto picked = await(FilePickerHelper::pickDocument(dialogs, {"docx"}, "Selectează un fișier .docx"));
        QVERIFY(picked.has_value());
        QCOMPARE(picked->name, QString("Contract ăș.docx"));
        QCOMPARE(picked->bytes, QByteArray("PK\x03\x04 conținut", 14));
        QCOMPARE(dialogs.askedTitle, QString("Selectează un fișier .docx"));
        // The dialog must be given the same filters that nameFilters builds for the same
        // extensions.
        QCOMPARE(dialogs.askedFilters, FilePickerHelper::nameFilters({"docx"}));
    }

    // Both no URLs at all and one empty URL must give no document rather than an error.
    void pickNothing_data()
    {
        QTest::addColumn<QList<QUrl>>("answer");
        QTest::newRow("cancelled") << QList<QUrl>{};
        QTest::newRow("empty selection") << QList<QUrl>{QUrl()};
    }
    void pickNothing()
    {
        QFETCH(QList<QUrl>, answer);
        ScriptedDialogs dialogs;
        dialogs.openAnswer = answer;
        QCOMPARE(await(FilePickerHelper::pickDocument(dialogs, {"pdf"}, "t")).has_value(), false);
    }

    // Points at a file that was never created. pickDocument must throw AppError with the file's
    // name in its text; reaching QFAIL means it returned instead.
    void pickUnreadable()
    {
        QTemporaryDir folder;
        ScriptedDialogs dialogs;
        dialogs.openAnswer = {QUrl::fromLocalFile(folder.filePath("dispărut.docx"))};
        try {
            await(FilePickerHelper::pickDocument(dialogs, {}, "t"));
            QFAIL("a missing file was read");
        } catch (const AppError &error) {
            QVERIFY2(error.text().contains("dispărut.docx"), qPrintable(error.text()));
        }
    }

    // The server's name is reduced to its last path part and cleaned before it is offered.
    // "../../.bashrc" gives ".bashrc", and a Windows path gives just its file name. ':', '*', '?'
    // and control characters become '_', and a name of only dots, or one ending in a separator,
    // offers nothing.
    void saveAs_data()
    {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain") << "Raport final.docx"
                               << "Raport final.docx";
        QTest::newRow("parent folders") << "../../.bashrc"
                                        << ".bashrc";
        QTest::newRow("Windows path") << "C:\\Windows\\System32\\evil.dll"
                                      << "evil.dll";
        QTest::newRow("invalid characters") << "a:b*c?.docx"
                                            << "a_b_c_.docx";
        QTest::newRow("dots only") << ".."
                                   << "";
        QTest::newRow("ends in a separator") << "dosar/"
                                             << "";
        QTest::newRow("control character") << QString("a") + QChar(7) + "b.pdf"
                                           << "a_b.pdf";
    }
    // Whatever name was offered, the result is the local path of the URL the dialog chose, not the
    // server's name.
    void saveAs()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, offered);
        ScriptedDialogs dialogs;
        dialogs.saveAnswer = QUrl::fromLocalFile("/home/ana/Descărcări/raport.docx");
        const auto chosen = await(FilePickerHelper::saveAs(dialogs, serverName, "Salvează documentul"));
        QCOMPARE(dialogs.askedName, offered);
        QCOMPARE(dialogs.askedTitle, QString("Salvează documentul"));
        QCOMPARE(chosen, std::optional<QString>("/home/ana/Descărcări/raport.docx"));
    }

    // With saveAnswer unset the user cancels. saveAs gives an empty optional after having offered
    // the name unchanged.
    void saveCancelled()
    {
        ScriptedDialogs dialogs;
        QCOMPARE(await(FilePickerHelper::saveAs(dialogs, "template.docx", "Salvează template-ul")),
                 std::optional<QString>());
        QCOMPARE(dialogs.askedName, QString("template.docx"));
    }
};

QTEST_GUILESS_MAIN(FilePickerHelperTest)
#include "file_picker_helper_test.moc"
