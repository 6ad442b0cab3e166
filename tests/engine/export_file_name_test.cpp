// The names of exported files: the kinds' prefixes, the "/" rule, and document numbers that
// try to leave the Desktop folder or to form an invalid name.

#include "document/export_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks ExportFileName::forDocument in two ways: against a table of exact expected names, and by
// writing a file under the computed name into a temporary Desktop folder.
class ExportFileNameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind travels as an int and names() casts it back to DocumentType. Each name is the
    // kind's prefix (Contract_, PV_, Adresa_) and the number, with the rows expecting separators,
    // wildcards, quotes, redirections, control and shell characters turned into '_'. Spaces, dots,
    // parentheses, apostrophes and Romanian letters stay.
    void names_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("contract with a slash") << int(DocumentType::Contract) << "12/2025"
                                               << "pdf"
                                               << "Contract_12_2025.pdf";
        QTest::newRow("contract as Word") << int(DocumentType::Contract) << "7/2025"
                                          << "docx"
                                          << "Contract_7_2025.docx";
        QTest::newRow("pv") << int(DocumentType::ProcesVerbal) << "PV 3/a/b"
                            << "pdf"
                            << "PV_PV 3_a_b.pdf";
        QTest::newRow("letter") << int(DocumentType::Adresa) << "44"
                                << "docx"
                                << "Adresa_44.docx";
        QTest::newRow("empty number") << int(DocumentType::Contract) << ""
                                      << "pdf"
                                      << "Contract_.pdf";
        QTest::newRow("Romanian letters kept") << int(DocumentType::Adresa) << "Înșt/ță"
                                               << "pdf"
                                               << "Adresa_Înșt_ță.pdf";
        // Dots are kept, so ".." survives as text. Without separators it cannot climb a folder:
        // "../../.config" becomes ".._.._.config".
        QTest::newRow("parent folders") << int(DocumentType::Contract) << "../../.config/autostart/x"
                                        << "pdf"
                                        << "Contract_.._.._.config_autostart_x.pdf";
        QTest::newRow("Windows parent folders") << int(DocumentType::Contract) << "..\\..\\Startup\\x"
                                                << "pdf"
                                                << "Contract_.._.._Startup_x.pdf";
        // Three characters are replaced here, ':' then '\\' then ':', so C:\x:y gives C__x_y.
        QTest::newRow("drive and stream") << int(DocumentType::ProcesVerbal) << "C:\\x:y"
                                          << "pdf"
                                          << "PV_C__x_y.pdf";
        QTest::newRow("wildcards, quotes, redirections") << int(DocumentType::Contract) << "a*b?c\"d<e>f|g"
                                                         << "pdf"
                                                         << "Contract_a_b_c_d_e_f_g.pdf";
        // Tab, newline, CR, NUL, DEL and U+0085 each become one '_'. Between the digits 1 to 6
        // they give 1_2_3_4_5_6, and the trailing U+0085 adds a last '_'.
        QTest::newRow("control characters")
            << int(DocumentType::Contract) << QString("1\t2\n3\r4") + QChar(0) + "5" + QChar(0x7f) + "6" + QChar(0x85)
            << "pdf"
            << "Contract_1_2_3_4_5_6_.pdf";
        // The right-to-left override U+202E also becomes '_', so the name reads x_fdp.exe.pdf as
        // written and cannot be shown reversed.
        QTest::newRow("invisible direction override")
            << int(DocumentType::Contract) << QString("x") + QChar(0x202e) + "fdp.exe"
            << "pdf"
            << "Contract_x_fdp.exe.pdf";
        // '&', '|', '^', '%' and '!' each become '_'. "%PATH%!z!" gives "_PATH__z_", where the
        // closing '%' and the next '!' make the double underscore.
        QTest::newRow("command separators, escapes and variables")
            << int(DocumentType::Contract) << "1&calc|x^y%PATH%!z!"
            << "pdf"
            << "Contract_1_calc_x_y_PATH__z_.pdf";
        QTest::newRow("parentheses stay") << int(DocumentType::Contract) << "12 (A)"
                                          << "pdf"
                                          << "Contract_12 (A).pdf";
        QTest::newRow("apostrophes and spaces stay") << int(DocumentType::Contract) << "Nr. 5 'B'"
                                                     << "pdf"
                                                     << "Contract_Nr. 5 'B'.pdf";
        // The number is cut to 100 characters: 300 nines leave 100, so the name is Contract_, then
        // 100 nines, then .pdf.
        QTest::newRow("long number is cut") << int(DocumentType::Contract) << QString(300, u'9') << "pdf"
                                            << "Contract_" + QString(100, u'9') + ".pdf";
        // The limit counts code points, not UTF-16 units. 99 ones and one emoji make 100, and the
        // second emoji, which would be the 101st, is dropped whole rather than leaving half a
        // surrogate pair.
        QTest::newRow("cut never splits a character")
            << int(DocumentType::Contract) << QString(99, u'1') + QString::fromUtf8("😀😀") << "pdf"
            << "Contract_" + QString(99, u'1') + QString::fromUtf8("😀") + ".pdf";
    }
    void names()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QCOMPARE(ExportFileName::forDocument(DocumentType(kind), number, extension), name);
    }

    // Whatever the number, the file is written inside the folder it is meant for.
    void hostileNumbersStayInTheFolder_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("parent") << "..";
        QTest::newRow("parents and slash") << "../../../../../../tmp/evil";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("backslashes") << "..\\..\\evil";
        QTest::newRow("home") << "~/evil";
        QTest::newRow("newline") << "a\n/b";
        QTest::newRow("nul") << QString("a") + QChar(0) + "/b";
    }
    // Writes one byte under the computed name into root/Desktop. It then checks that the file
    // really landed in Desktop and is the only entry there.
    void hostileNumbersStayInTheFolder()
    {
        QFETCH(QString, number);
        QTemporaryDir root;
        QDir(root.path()).mkdir("Desktop");
        const QString desktop = QDir(root.path()).filePath("Desktop");

        const QString name = ExportFileName::forDocument(DocumentType::Contract, number, "pdf");
        // Joined to the folder path, a name without either separator can only be one entry
        // directly inside that folder.
        QVERIFY2(!name.contains(u'/') && !name.contains(u'\\'), qPrintable(name));
        QFile file(QDir(desktop).filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        file.write("x");
        file.close();
        // canonicalPath resolves symbolic links and "..", so a file that escaped would report
        // another folder. Desktop is compared by canonicalFilePath because it is the folder
        // itself.
        QCOMPARE(QFileInfo(file.fileName()).canonicalPath(), QFileInfo(desktop).canonicalFilePath());
        // If the name the file system stored differed from the computed one, for instance cut at a
        // NUL, this list would not match.
        QCOMPARE(QDir(desktop).entryList(QDir::Files), QStringList{name});
    }
};

QTEST_GUILESS_MAIN(ExportFileNameTest)
#include "export_file_name_test.moc"
