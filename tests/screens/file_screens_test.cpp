#include "desktop_under_test.h"
#include "list_state_fixture.h"

#include "mechanisms/edit_cycle.h"
#include "screens/biblioteca_mea_screen.h"
#include "screens/documente_mele_screen.h"
#include "screens/template_admin_screen.h"
#include "screens/template_library_screen.h"
#include "services/documente_service.h"
#include "services/templates_service.h"
#include "services/templateuri_service.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QStringList actionKeys(const QVariantMap &tile)
{
    QStringList keys;
    for (const char *list : {"butoane", "meniu"})
        for (const QVariant &action : tile.value(list).toList())
            keys << action.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

QVariantMap tileAt(const FileLibraryState &state, int row)
{
    return state.cards().data(state.cards().index(row), CardListModel::TileRole).toMap();
}

template<typename Record, typename Pred>
int rowWhere(const FileListOf<Record> &state, Pred pred)
{
    for (int row = 0; row < state.cards().rowCount(); ++row)
        if (pred(*state.recordAt(row)))
            return row;
    return -1;
}

// What running an action of a tile must lead to: a dialog's title ("draft:"), a confirmation's
// question ("confirm:"), a save dialog's title ("save:"), an action dialog's title ("choice:")
// or a message ("message:"); "%1" stands for the tile's title.
struct ActionCase {
    const char *screen;
    const char *key;
    const char *step;
};

// Every action that a tile runs, on each screen; no two actions of a screen lead to the same
// step, so an action wired to another's handler is caught.
const ActionCase actionCases[] = {
    {"library", "descarca", "save:Salvează template-ul"},
    {"library", "cloneaza", "message:Adăugat — vezi în \"Biblioteca mea\" și poți edita în Word"},
    {"library", "foloseste", "draft:Creează document din template"},
    {"documents", "status", "message:Status: Finalizat"},
    {"documents", "word", "choice:Word nu e instalat"},
    {"documents", "duplica", "draft:Duplică document"},
    {"documents", "descarca", "save:Salvează documentul"},
    {"documents", "metadata", "draft:Editează document"},
    {"documents", "sterge", "confirm:Ștergi documentul \"%1\"?"},
    {"mine", "foloseste", "draft:Creează document din template"},
    {"mine", "word", "choice:Microsoft Word nu e instalat"},
    {"mine", "descarca", "save:Salvează template-ul"},
    {"mine", "metadata", "draft:Editează metadata"},
    {"mine", "sterge", "confirm:Ștergi template-ul \"%1\" din biblioteca ta?"},
    {"admin", "editeaza", "draft:Editează template"},
    {"admin", "sterge", "confirm:Ștergi template-ul \"%1\"?\nAceastă acțiune nu poate fi anulată."},
};

QStringList casesOf(const QString &screen)
{
    QStringList keys;
    for (const ActionCase &c : actionCases)
        if (screen == QLatin1String(c.screen))
            keys << QString::fromUtf8(c.key);
    keys.sort();
    return keys;
}

// The keys of a table's actions that run something, sorted; an enabled action that runs
// nothing (a button that would do nothing) shows as "!key".
template<typename Table>
QStringList runnableKeys(const Table &table)
{
    QStringList keys;
    for (const auto &row : table.rows()) {
        if (row.action.enabled && !row.run)
            keys << QStringLiteral("!") + row.action.key;
        else if (row.run && !keys.contains(row.action.key))
            keys << row.action.key;
    }
    keys.sort();
    return keys;
}

// Every step the user was shown, in the notation of `ActionCase`.
QStringList stepsShown(const ScriptedPorts &ports)
{
    QStringList steps;
    for (const DialogDraft &draft : ports.drafts)
        steps << QStringLiteral("draft:") + draft.title;
    for (const QStringList &confirm : ports.confirms)
        steps << QStringLiteral("confirm:") + confirm.at(1);
    for (const QString &title : ports.saveTitles)
        steps << QStringLiteral("save:") + title;
    for (const ActionChoice &choice : ports.actionChoices)
        steps << QStringLiteral("choice:") + choice.title;
    for (const ScriptedPorts::Message &message : ports.messages)
        steps << QStringLiteral("message:") + message.text;
    return steps;
}

} // namespace

// The library, my documents, my library, the template administration and the word-processor
// edit cycle, against a real server with the demo data.
class FileScreensTest : public QObject {
    Q_OBJECT

    ListStateFixture fixture;
    DesktopUnderTest desktop;
    QTemporaryDir files;
    QByteArray docx; // a real Word file, as the server stores them

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QString path = files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    Ports ports()
    {
        fixture.ports.desktop = &desktop.platform();
        return fixture.ports.ports();
    }
    QString editFolder() const { return QDir(desktop.userFolder(UserFolder::Documents)).filePath("scrivela_edit"); }
    // The copies in the edit folder with their records, which go with them.
    [[nodiscard]] QStringList copies() const { return QDir(editFolder()).entryList(QDir::Files | QDir::Hidden); }
    // The stored .docx with a ZIP comment: still a whole archive, and different bytes.
    [[nodiscard]] QByteArray docxWithComment(const QByteArray &comment) const
    {
        QByteArray edited = docx;
        edited[edited.size() - 2] = char(comment.size());
        return edited + comment;
    }
    static bool overwrite(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Lets the event loop run inside an edit script until the condition holds (at most 10 s).
    static QCoro::Task<bool> eventually(std::function<bool()> condition)
    {
        for (int i = 0; i < 500 && !condition(); ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return condition();
    }
    // LibreOffice on PATH, started without touching the file it is given.
    void installIdleLibreOffice()
    {
        desktop.installed.insert("soffice", "/opt/test/soffice");
        desktop.launcher = [](const ProgramCall &) { return true; };
    }
    // Uploads a document as "Cerere.docx" and answers its id.
    int uploadDocument(const QString &titlu)
    {
        if (!await(DocumenteService::upload("cerere", titlu, "Cerere.docx", docx, {}, {}, {}, "draft")).success())
            return 0;
        const QList<DocumentMeu> list = await(DocumenteService::list());
        const auto found =
            std::find_if(list.cbegin(), list.cend(), [&](const DocumentMeu &d) { return d.titlu == titlu; });
        return found == list.cend() ? 0 : found->id;
    }

    // The word processor as a user works in it: a while after it starts, the file it was
    // opened on is saved with new content.
    static constexpr std::chrono::milliseconds editDelay{100};
    static bool editLater(const QString &path, const QByteArray &content)
    {
        QTimer::singleShot(editDelay, [path, content] {
            QFile copy(path);
            if (copy.open(QIODevice::WriteOnly))
                copy.write(content);
        });
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(fixture.start(), qPrintable(fixture.error()));
        QVERIFY(fixture.logInDemo());
        const QList<TemplateGlobal> library = await(TemplatesService::list());
        QVERIFY(!library.isEmpty());
        docx = await(TemplatesService::download(library.first().id)).value_or(QByteArray());
        QVERIFY(docx.startsWith("PK"));
    }

    void init()
    {
        fixture.ports = ScriptedPorts();
        desktop.installed.clear();
        desktop.launcher = nullptr;
        desktop.realPrograms = false;
        desktop.started.clear();
        QDir(editFolder()).removeRecursively();
    }

    // Sections in order of first appearance, their subtitles, the chips of the categories
    // present, a chip and a search that the server applies, and clearing both.
    void libraryGroupsChipsAndSearch()
    {
        QVERIFY(fixture.logInDemo());
        TemplateLibraryScreenState state(ports());
        LOAD(state);
        QVERIFY(state.cards().rowCount() >= 3);
        QStringList seen;
        for (int row = 0; row < state.cards().rowCount(); ++row) {
            const QString section =
                state.cards().data(state.cards().index(row), CardListModel::SectiuneRole).toString();
            if (seen.isEmpty() || seen.constLast() != section) {
                QVERIFY2(!seen.contains(section), "a category's templates stay together");
                seen << section;
            }
        }
        for (const QString &key : seen) {
            const QVariantMap info = state.sectiuni().value(key).toMap();
            const qsizetype n = std::count_if(state.records().cbegin(), state.records().cend(),
                                              [&](const TemplateGlobal &t) { return t.categorie == key; });
            QCOMPARE(info.value("subtitlu").toString(),
                     n == 1 ? QString("1 template") : QString("%1 template-uri").arg(n));
            QCOMPARE(info.value("titlu").toString(), TipuriDocument::label(key));
        }
        const QVariantList chips = state.chips();
        QCOMPARE(chips.first().toMap().value("label").toString(), QString("Toate"));
        QCOMPARE(chips.size(), seen.size() + 1);

        AND_WAIT_FOR_RELOAD(state, state._alegeTip("cerere"));
        QVERIFY(state.cards().rowCount() > 0);
        for (const TemplateGlobal &t : state.records())
            QCOMPARE(t.categorie, QString("cerere"));
        QCOMPARE(state.chips().size(), 2);                     // "Toate" and the chosen one
        AND_WAIT_FOR_RELOAD(state, state._alegeTip("cerere")); // the chosen chip again clears it
        QCOMPARE(state.tip(), QString());

        AND_WAIT_FOR_RELOAD(state, state._cauta("  concediu  "));
        QVERIFY(state.cards().rowCount() > 0);
        for (const TemplateGlobal &t : state.records())
            QVERIFY(t.denumire.contains("concediu", Qt::CaseInsensitive) || t.tags.value_or("").contains("concediu") ||
                    t.descriere.value_or("").contains("concediu", Qt::CaseInsensitive));
        AND_WAIT_FOR_RELOAD(state, state._cauta("nu-exista-asa-ceva"));
        QCOMPARE(state.cards().rowCount(), 0);
        QVERIFY2(state.chips().isEmpty(), "no strip without templates and without a chosen category");
        AND_WAIT_FOR_RELOAD(state, state._cauta(""));
        QCOMPARE(state.cards().rowCount(), seen.isEmpty() ? 0 : int(state.records().size()));
    }

    // A template is copied into the personal library once; documents are created from a
    // library template and from a personal one; a blank title keeps the dialog open.
    void cloneOnceAndCreateDocuments()
    {
        QVERIFY(fixture.logInFresh());
        TemplateLibraryScreenState library(ports());
        LOAD(library);
        QVERIFY(library.cards().rowCount() > 0);
        const int id = library.recordAt(0)->id;
        QVERIFY(actionKeys(tileAt(library, 0)).contains("cloneaza"));

        AND_WAIT_FOR_RELOAD(library, library._adaugaInBibliotecaMea(0));
        QCOMPARE(fixture.ports.lastMessage(), QString("Adăugat — vezi în \"Biblioteca mea\" și poți edita în Word"));
        const int row = rowWhere(library, [&](const TemplateGlobal &t) { return t.id == id; });
        QVERIFY(library.recordAt(row)->dejaClonat);
        QVERIFY(!actionKeys(tileAt(library, row)).contains("cloneaza"));
        QVERIFY(actionKeys(tileAt(library, row)).contains("clonat"));

        // Blank, then a real title: the check keeps the dialog until then.
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"titlu", "   "}});
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"titlu", "  Cerere Ion  "}, {"numar", " 7 "}});
        AND_WAIT_FOR_RELOAD(library, library._foloseste(row));
        QCOMPARE(fixture.ports.draftErrors.first().value("titlu").toString(), QString("Titlul e obligatoriu"));
        QCOMPARE(fixture.ports.lastMessage(), QString("Document creat — îl găsești în \"Documentele mele\""));

        BibliotecaMeaScreenState mine(ports());
        LOAD(mine);
        QCOMPARE(mine.cards().rowCount(), 1);
        QCOMPARE(mine.recordAt(0)->templateGlobalId.value_or(0), id);
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"titlu", "Din personal"}});
        const qsizetype before = fixture.ports.messages.size();
        mine._foloseste(0);
        SCRIVELA_WAIT_FOR(fixture.ports.messages.size() > before, "the creation answered");

        const QList<DocumentMeu> documents = await(DocumenteService::list());
        QCOMPARE(documents.size(), 2);
        QStringList titles;
        for (const DocumentMeu &d : documents)
            titles << d.titlu;
        QVERIFY(titles.contains("Cerere Ion"));
        QVERIFY(titles.contains("Din personal"));
    }

    // A download is written where the user chose; a file that cannot be written and a download
    // that brings nothing are said in red, never as saved.
    void downloadsWrittenAndTheirFailures()
    {
        QVERIFY(fixture.logInDemo());
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        const DocumentMeu first = *state.recordAt(0);
        const QString target = files.filePath("descarcat.docx");
        fixture.ports.saveAnswers.enqueue(QUrl::fromLocalFile(target));
        state._descarca(0);
        SCRIVELA_WAIT_FOR(fixture.ports.lastMessage().startsWith("Salvat"), "the download was saved");
        QCOMPARE(fixture.ports.lastMessage(), QString("Salvat: %1").arg(first.fisierNume));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), await(DocumenteService::download(first.id)).value_or("?"));

        fixture.ports.saveAnswers.enqueue(QUrl::fromLocalFile(files.filePath("lipsa/nu/exista.docx")));
        state._descarca(0);
        SCRIVELA_WAIT_FOR(fixture.ports.messages.constLast().kind == MessageKind::Error, "the failed write was said");
        QVERIFY(fixture.ports.lastMessage().startsWith("Fișierul nu a putut fi scris"));

        // The document goes away on the server while the list still shows it.
        QVERIFY(await(DocumenteService::update({.id = first.id, .status = "draft"})).success());
        QVERIFY(await(DocumenteService::deleteDocument(first.id)).success());
        state._descarca(0);
        SCRIVELA_WAIT_FOR(fixture.ports.lastMessage() == "Eroare la descărcare", "the failed download was said");
        QCOMPARE(fixture.ports.saveTitles.size(), 2); // nothing asked for the failed download
    }

    // The status badge toggles; a final document is never deleted, whatever asks; a draft is,
    // after its confirmation; the type chip and the period go to the server.
    void documentsStatusDeleteAndFilters()
    {
        QVERIFY(fixture.logInDemo());
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        int row = rowWhere(state, [](const DocumentMeu &d) { return d.status == "finalizat"; });
        QVERIFY(row >= 0);
        const int id = state.recordAt(row)->id;
        const QString titlu = state.recordAt(row)->titlu;
        QCOMPARE(tileAt(state, row).value("badge").toMap().value("text").toString(), QString("Finalizat"));

        state._sterge(row);
        QVERIFY2(fixture.ports.confirms.isEmpty(), "a final document is not offered for deletion");

        AND_WAIT_FOR_RELOAD(state, state._toggleStatus(row));
        QCOMPARE(fixture.ports.lastMessage(), QString("Status: Draft"));
        row = rowWhere(state, [&](const DocumentMeu &d) { return d.id == id; });
        QCOMPARE(state.recordAt(row)->status, QString("draft"));

        fixture.ports.confirmAnswers.enqueue(true);
        AND_WAIT_FOR_RELOAD(state, state._sterge(row));
        QCOMPARE(fixture.ports.confirms.constLast().at(1), QString("Ștergi documentul \"%1\"?").arg(titlu));
        QCOMPARE(rowWhere(state, [&](const DocumentMeu &d) { return d.id == id; }), -1);

        AND_WAIT_FOR_RELOAD(state, state._alegeTip("decizie"));
        for (const DocumentMeu &d : state.records())
            QCOMPARE(d.tip, QString("decizie"));

        const QDate day(2026, 12, 14);
        fixture.ports.rangeAnswers.enqueue(std::pair(day, day));
        AND_WAIT_FOR_RELOAD(state, state._selecteazaInterval());
        QCOMPARE(state.perioada(), QString("14.12.26"));
        AND_WAIT_FOR_RELOAD(state, state._stergeInterval());
        QCOMPARE(state.perioada(), QString("Interval dată"));
        QCOMPARE(DocumenteMeleScreenState::_formatInterval(QDate(2026, 1, 2), QDate(2026, 3, 4)),
                 QString("02.01.26 - 04.03.26"));
        QCOMPARE(DocumenteMeleScreenState::_formatDate("2026-01-02"), QString("02.01.2026"));
        QCOMPARE(DocumenteMeleScreenState::_formatDate("mâine"), QString("mâine"));
    }

    // The new-document dialog: its checks, a file over the server's limit refused before it is
    // read with the dialog given back as filled, then the upload; editing clears a number.
    void documentFormChecksLimitAndEdit()
    {
        QVERIFY(fixture.logInFresh());
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        const QString big = files.filePath("mare.pdf");
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(FilePickerHelper::serverFileLimit + 1));
        }
        const QString small = writeFile("contract.docx", docx);
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"titlu", " "}});
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"titlu", "Contract nou"}, {"numar", "12"}, {"fisier", big}});
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"fisier", small}});
        AND_WAIT_FOR_RELOAD(state, state._formular(-1));
        QCOMPARE(fixture.ports.draftErrors.first().value("titlu").toString(), QString("Titlul e obligatoriu"));
        QCOMPARE(fixture.ports.draftErrors.first().value("fisier").toString(), QString("Selectează un fișier"));
        QVERIFY2(fixture.ports.messages.first().text.contains("limita este 15.0 MB"),
                 qPrintable(fixture.ports.messages.first().text));
        QCOMPARE(fixture.ports.drafts.size(), 2); // given back after the refusal
        QCOMPARE(fixture.ports.drafts.constLast().initialValues().value("titlu").toString(), QString("Contract nou"));
        QCOMPARE(state.cards().rowCount(), 1);
        const DocumentMeu saved = *state.recordAt(0);
        QCOMPARE(saved.numarDocument.value_or(""), QString("12"));
        QCOMPARE(await(DocumenteService::download(saved.id)).value_or(""), docx);

        fixture.ports.draftAnswers.enqueue(QVariantMap{{"numar", "  "}});
        AND_WAIT_FOR_RELOAD(state, state._formular(0));
        QCOMPARE(state.recordAt(0)->numarDocument.value_or(""), QString());
        QCOMPARE(state.recordAt(0)->titlu, QString("Contract nou"));
    }

    // The edit dialog starts at the stored date; a document stored without one starts at today
    // rather than at no date.
    void theEditFormStartsFromTheStoredDate_data()
    {
        QTest::addColumn<QString>("stored"); // "null" for none
        QTest::addColumn<QDate>("offered");
        QTest::newRow("no date") << "null" << QDate(2025, 6, 10);
        QTest::newRow("empty date") << "" << QDate(2025, 6, 10);
        QTest::newRow("a date") << "2026-01-02" << QDate(2026, 1, 2);
    }

    void theEditFormStartsFromTheStoredDate()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, offered);
        QVERIFY(fixture.logInFresh());
        QVERIFY(await(DocumenteService::upload("cerere", "Cerere", "cerere.docx", docx, std::nullopt,
                                               stored == "null" ? std::nullopt : std::optional(stored), std::nullopt,
                                               "draft"))
                    .success());
        fixture.ports.fixedNow = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        fixture.ports.draftAnswers.enqueue(std::nullopt);
        state._formular(0);
        QCOMPARE(fixture.ports.drafts.size(), 1);
        QCOMPARE(fixture.ports.drafts.constFirst().initialValues().value("data").toDate(), offered);
    }

    // An own template must be a .docx with the ZIP header; the name proposed keeps an
    // upper-case ending; a file over the limit is refused before it is read.
    void myLibraryUploadChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("a .doc") << "vechi.doc" << QByteArray("PK\3\4 ceva") << "Format nesuportat"
                                << "";
        QTest::newRow("text renamed .docx") << "text.docx" << QByteArray("Doar text") << "Fișier invalid"
                                            << "";
        QTest::newRow("empty .docx") << "gol.docx" << QByteArray() << "Fișier invalid"
                                     << "";
        QTest::newRow("upper-case ending") << "Model.DOCX" << QByteArray() << "Template nou"
                                           << "Model.DOCX";
        QTest::newRow("lower-case ending") << "Model.docx" << QByteArray() << "Template nou"
                                           << "Model";
    }
    void myLibraryUploadChecks()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, dialog);
        QFETCH(QString, proposed);
        QVERIFY(fixture.logInFresh());
        BibliotecaMeaScreenState state(ports());
        LOAD(state);
        fixture.ports.openAnswers.enqueue(
            {QUrl::fromLocalFile(writeFile(name, dialog == "Template nou" ? docx : bytes))});
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"descriere", "Al meu"}});
        state._nou();
        SCRIVELA_WAIT_FOR(!fixture.ports.drafts.isEmpty(), "a dialog opened");
        QCOMPARE(fixture.ports.drafts.first().title, dialog);
        if (dialog != "Template nou") {
            QTest::qWait(50);
            QCOMPARE(await(TemplateUriService::list()).size(), 0);
            return;
        }
        QCOMPARE(fixture.ports.drafts.first().initialValues().value("denumire").toString(), proposed);
        SCRIVELA_WAIT_FOR(state.cards().rowCount() == 1, "the template was uploaded");
        QCOMPARE(state.recordAt(0)->descriere.value_or(""), QString("Al meu"));
        QCOMPARE(state.recordAt(0)->tip, QString("cerere"));
    }

    void myLibraryRefusesAFileOverTheLimit()
    {
        QVERIFY(fixture.logInFresh());
        BibliotecaMeaScreenState state(ports());
        LOAD(state);
        const QString big = files.filePath("mare.docx");
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("PK") == 2 && file.resize(FilePickerHelper::serverFileLimit + 10));
        }
        fixture.ports.openAnswers.enqueue({QUrl::fromLocalFile(big)});
        state._nou();
        SCRIVELA_WAIT_FOR(!fixture.ports.messages.isEmpty(), "the refusal was said");
        QVERIFY(fixture.ports.lastMessage().contains("limita este 15.0 MB"));
        QVERIFY(fixture.ports.drafts.isEmpty());
    }

    // A super administrator adds, edits (clearing the source and the tags) and deletes a
    // template; anyone else is refused by the server and gets the dialog back.
    void administrationBySuperadminOnly()
    {
        const QString file = writeFile("Anexa.docx", docx);
        QVERIFY(fixture.logInFresh(false));
        {
            TemplateAdminScreenState state(ports());
            LOAD(state);
            fixture.ports.draftAnswers.enqueue(QVariantMap{{"denumire", "Anexă"}, {"fisier", file}});
            state._nou();
            SCRIVELA_WAIT_FOR(fixture.ports.drafts.size() == 2, "the refused dialog came back");
            QCOMPARE(fixture.ports.messages.constLast().kind, MessageKind::Error);
            QVERIFY(!fixture.ports.messages.constLast().text.isEmpty());
            QCOMPARE(fixture.ports.drafts.constLast().initialValues().value("fisier").toString(), file);
        }

        fixture.ports = ScriptedPorts();
        QVERIFY(fixture.logInFresh(true));
        TemplateAdminScreenState state(ports());
        LOAD(state);
        const int before = state.cards().rowCount();
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"denumire", " "}});
        fixture.ports.draftAnswers.enqueue(QVariantMap{{"denumire", "Anexă test"},
                                                       {"categorie", "anexa"},
                                                       {"sursa", "https://exemplu.ro"},
                                                       {"tags", "a, b"},
                                                       {"fisier", file}});
        AND_WAIT_FOR_RELOAD(state, state._nou());
        QCOMPARE(fixture.ports.draftErrors.first().value("denumire").toString(), QString("Denumirea e obligatorie"));
        QCOMPARE(fixture.ports.draftErrors.first().value("fisier").toString(), QString("Selectează un fișier"));
        QCOMPARE(state.cards().rowCount(), before + 1);
        int row = rowWhere(state, [](const TemplateGlobal &t) { return t.denumire == "Anexă test"; });
        QCOMPARE(state.recordAt(row)->sursaOficiala.value_or(""), QString("https://exemplu.ro"));

        fixture.ports.draftAnswers.enqueue(QVariantMap{{"sursa", ""}, {"tags", "  "}});
        AND_WAIT_FOR_RELOAD(state, state._formular(row));
        row = rowWhere(state, [](const TemplateGlobal &t) { return t.denumire == "Anexă test"; });
        QCOMPARE(state.recordAt(row)->sursaOficiala.value_or(""), QString());
        QCOMPARE(state.recordAt(row)->tags.value_or(""), QString());
        QCOMPARE(await(TemplatesService::download(state.recordAt(row)->id)).value_or(""), docx); // the file stayed

        fixture.ports.confirmAnswers.enqueue(true);
        AND_WAIT_FOR_RELOAD(state, state._sterge(row));
        QCOMPARE(fixture.ports.confirms.constLast().at(1),
                 QString("Ștergi template-ul \"Anexă test\"?\nAceastă acțiune nu poate fi anulată."));
        QCOMPARE(state.cards().rowCount(), before);
    }

    // The whole edit cycle with real files: LibreOffice chosen while Word is missing, the
    // copy edited by the "word processor", uploaded, then "not modified"; the copy is deleted
    // once the dialog closes.
    void editCycleUploadsTheEditedCopy()
    {
        QVERIFY(fixture.logInFresh());
        QVERIFY(
            await(DocumenteService::upload("cerere", "Cerere", "Cerere.docx", docx, {}, {}, {}, "draft")).success());
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        const int id = state.recordAt(0)->id;

        // The edited file: the same archive with a comment, so that it is a whole .docx
        // that differs from the stored one.
        QByteArray edited = docx;
        edited[edited.size() - 2] = 4;
        edited.append("edit");
        desktop.installed.insert("soffice", "/opt/test/soffice");
        desktop.launcher = [&](const ProgramCall &call) { return editLater(call.arguments.value(0), edited); };
        fixture.ports.actionAnswers.enqueue(2); // "LibreOffice"
        bool firstSave = false;
        bool secondSave = true;
        QString copyPath;
        fixture.ports.editScript = [&](EditSession &session) -> QCoro::Task<> {
            copyPath = session.path();
            co_await QCoro::sleepFor(editDelay * 3);
            firstSave = co_await session.salveaza();
            secondSave = co_await session.salveaza();
            co_await session.inchide();
        };
        state._editeazaInWord(0);
        SCRIVELA_WAIT_FOR(!fixture.ports.editSessions.isEmpty() && copies().isEmpty(), "the cycle ended");
        QCOMPARE(fixture.ports.actionChoices.first().title, QString("Word nu e instalat"));
        QCOMPARE(desktop.started.first().program, QString("/opt/test/soffice"));
        QVERIFY(firstSave);
        QVERIFY2(!secondSave, "an unchanged copy is not sent again");
        QVERIFY(fixture.ports.messages.constLast().text.startsWith("Fișierul nu a fost modificat"));
        QCOMPARE(await(DocumenteService::download(id)).value_or(""), edited);
        QVERIFY(copyPath.endsWith(".docx"));
        QVERIFY(!QFile::exists(copyPath));
    }

    // Closing with a change that was not uploaded asks first; dismissed, the copy stays;
    // a copy that is not a whole .docx is never sent.
    void editCycleNeverLosesAnEdit()
    {
        QVERIFY(fixture.logInFresh());
        QVERIFY(
            await(DocumenteService::upload("cerere", "Cerere", "Cerere.docx", docx, {}, {}, {}, "draft")).success());
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        const int id = state.recordAt(0)->id;
        desktop.installed.insert("soffice", "/opt/test/soffice");
        QByteArray written = QByteArray("PK\3\4 doar începutul unei arhive");
        desktop.launcher = [&](const ProgramCall &call) { return editLater(call.arguments.value(0), written); };
        fixture.ports.actionAnswers.enqueue(2);            // "LibreOffice"
        fixture.ports.actionAnswers.enqueue(std::nullopt); // the question about closing: dismissed
        fixture.ports.actionAnswers.enqueue(1);            // then "Închide fără încărcare"
        bool incomplete = true;
        bool closedFirst = true;
        bool copyKept = false;
        fixture.ports.editScript = [&](EditSession &session) -> QCoro::Task<> {
            co_await QCoro::sleepFor(editDelay * 3);
            incomplete = co_await session.salveaza();
            closedFirst = co_await session.inchide();
            copyKept = QFile::exists(session.path());
            co_await session.inchide();
        };
        state._editeazaInWord(0);
        SCRIVELA_WAIT_FOR(fixture.ports.actionChoices.size() == 3 && copies().isEmpty(), "the cycle ended");
        QVERIFY2(!incomplete, "an incomplete .docx is not uploaded");
        QVERIFY(fixture.ports.messages.at(1).text.startsWith("Fișierul nu este încă un document complet"));
        QCOMPARE(fixture.ports.actionChoices.at(1).text,
                 QString("Modificările din fișier nu au fost încărcate. Închideți oricum?"));
        QVERIFY(!closedFirst);
        QVERIFY(copyKept);
        QCOMPARE(await(DocumenteService::download(id)).value_or(""), docx);
    }

    // An opener like xdg-open on a desktop it does not recognise runs the editor in the
    // foreground and returns only when the editor closes. The dialog must be up meanwhile, and
    // what the user saves reaches the server, also a second save of the same size within the
    // same second as the upload.
    void editCycleUnderAnOpenerThatBlocks()
    {
        QVERIFY(fixture.logInFresh());
        const int id = uploadDocument("Cerere");
        QVERIFY(id > 0);
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        const QByteArray edited = docxWithComment("unu1");
        const QByteArray editedAgain = docxWithComment("doi2");
        QTemporaryDir bin;
        const QString editorClosed = bin.filePath("editor-closed");
        const QString openerEnded = bin.filePath("opener-ended");
        QVERIFY(overwrite(bin.filePath("edited.docx"), edited));
        QVERIFY(overwrite(bin.filePath("xdg-open"), "#!/bin/sh\n"
                                                    "cp '" +
                                                        bin.filePath("edited.docx").toLocal8Bit() +
                                                        "' \"$1\"\n"
                                                        "i=0; while [ ! -e '" +
                                                        editorClosed.toLocal8Bit() +
                                                        "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                                        "touch '" +
                                                        openerEnded.toLocal8Bit() + "'\n"));
        QFile(bin.filePath("xdg-open")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        desktop.realPrograms = true;
        fixture.ports.actionAnswers.enqueue(1); // "Default app"

        bool dialogWhileEditorRuns = false;
        bool firstSave = false;
        bool secondSave = false;
        QByteArray heldAfterFirst;
        fixture.ports.editScript = [&](EditSession &session) -> QCoro::Task<> {
            const QString copy = session.path();
            co_await eventually([&] { return contentOf(copy) == edited; });
            dialogWhileEditorRuns = !QFile::exists(openerEnded);
            firstSave = co_await session.salveaza();
            heldAfterFirst = (co_await DocumenteService::download(id)).value_or("");
            const QDateTime uploadedTime = QFileInfo(copy).lastModified();
            QFile again(copy);
            if (again.open(QIODevice::WriteOnly) && again.write(editedAgain) == editedAgain.size())
                again.setFileTime(uploadedTime, QFileDevice::FileModificationTime);
            again.close();
            secondSave = co_await session.salveaza();
            overwrite(editorClosed, "");
            co_await session.inchide();
        };
        state._editeazaInWord(0);
        SCRIVELA_WAIT_FOR(!fixture.ports.editSessions.isEmpty() && copies().isEmpty(), "the cycle ended");
        qputenv("PATH", path);
        QVERIFY2(dialogWhileEditorRuns, "the dialog was up while the opener still ran the editor");
        QVERIFY(firstSave);
        QCOMPARE(heldAfterFirst, edited);
        QVERIFY2(secondSave, "a save of the same size and time as the upload is a change");
        QCOMPARE(await(DocumenteService::download(id)).value_or(""), editedAgain);
        QTRY_VERIFY(QFile::exists(openerEnded));
    }

    // "Închide" while a word processor still has the copy open asks before deleting it.
    void editCycleAsksBeforeDeletingACopyAnEditorHolds_data()
    {
        QTest::addColumn<QString>("ownerFile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("LibreOffice, kept") << ".~lock.%1#" << 2 << true;
        QTest::newRow("Word, deleted") << "~$%1" << 1 << false;
        QTest::newRow("Word with a long name, kept") << "~$%2" << 2 << true;
    }
    void editCycleAsksBeforeDeletingACopyAnEditorHolds()
    {
        QFETCH(QString, ownerFile);
        QFETCH(int, answer);
        QFETCH(bool, copyKept);
        QVERIFY(fixture.logInFresh());
        QVERIFY(uploadDocument("Cerere") > 0);
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        installIdleLibreOffice();
        fixture.ports.actionAnswers.enqueue(2); // "LibreOffice"
        fixture.ports.actionAnswers.enqueue(0); // "Anulează": the dialog stays
        fixture.ports.actionAnswers.enqueue(answer);
        bool closedFirst = true;
        bool closedThen = false;
        QString copy;
        fixture.ports.editScript = [&](EditSession &session) -> QCoro::Task<> {
            copy = session.path();
            const QString name = QFileInfo(copy).fileName();
            overwrite(QFileInfo(copy).dir().filePath(ownerFile.arg(name, name.mid(2))), "owner");
            closedFirst = co_await session.inchide();
            closedThen = co_await session.inchide();
        };
        state._editeazaInWord(0);
        SCRIVELA_WAIT_FOR(fixture.ports.actionChoices.size() == 3 && fixture.ports.editSessions.size() == 1,
                          "the session was closed");
        QTRY_VERIFY(closedThen);
        QVERIFY2(!closedFirst, "cancelled, the dialog stays");
        QCOMPARE(fixture.ports.actionChoices.at(1).title, QString("Fișierul este încă deschis"));
        QTRY_COMPARE(QFile::exists(copy), copyKept);
    }

    // A second "Editează" on an item whose cycle is open starts no second download over the
    // same copy: during the download it is ignored, with the dialog up it brings it forward.
    void editCycleOnePerItem()
    {
        QVERIFY(fixture.logInFresh());
        QVERIFY(uploadDocument("Cerere") > 0);
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        installIdleLibreOffice();
        fixture.ports.actionAnswers.enqueue(2); // "LibreOffice"
        int forwarded = 0;
        fixture.ports.editScript = [&](EditSession &session) -> QCoro::Task<> {
            QObject::connect(&session, &EditSession::forwardRequested, [&] { ++forwarded; });
            state._editeazaInWord(0);
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            co_await session.inchide();
        };
        state._editeazaInWord(0);
        state._editeazaInWord(0);
        SCRIVELA_WAIT_FOR(fixture.ports.editSessions.size() == 1 && copies().isEmpty(), "the cycle ended");
        QCOMPARE(forwarded, 1);
        QCOMPARE(desktop.started.size(), 1);
        QCOMPARE(fixture.ports.actionChoices.size(), 1);
        // Once the cycle has ended, the item can be edited again.
        fixture.ports.actionAnswers.enqueue(2);
        fixture.ports.editScript = nullptr;
        state._editeazaInWord(0);
        SCRIVELA_WAIT_FOR(fixture.ports.editSessions.size() == 2 && copies().isEmpty(), "the second cycle ended");
    }

    // Copies that a killed application left with their records: at the next start, the one
    // with changes is offered and uploaded to its item; the unchanged one is deleted unasked;
    // one a word processor still holds is left alone.
    void leftCopiesAreOfferedAtTheNextStart()
    {
        QVERIFY(fixture.logInFresh());
        const int changedId = uploadDocument("Cerere schimbată");
        const int unchangedId = uploadDocument("Cerere neschimbată");
        const int heldId = uploadDocument("Cerere deschisă");
        QVERIFY(changedId > 0 && unchangedId > 0 && heldId > 0);
        DocumenteMeleScreenState state(ports());
        LOAD(state);
        installIdleLibreOffice();
        const QByteArray edited = docxWithComment("nou!");
        QHash<QString, QString> copyOf;
        // The dialog never closes: the application is killed with it open.
        fixture.ports.editScript = [&](EditSession &session) -> QCoro::Task<> {
            copyOf.insert(session.antet(), session.path());
            if (session.antet() == "Cerere schimbată")
                overwrite(session.path(), edited);
            if (session.antet() == "Cerere deschisă") {
                overwrite(session.path(), edited);
                overwrite(
                    QFileInfo(session.path()).dir().filePath(".~lock." + QFileInfo(session.path()).fileName() + '#'),
                    "");
            }
            co_return;
        };
        for (int row = 0; row < state.cards().rowCount(); ++row) {
            fixture.ports.actionAnswers.enqueue(2); // "LibreOffice"
            state._editeazaInWord(row);
            SCRIVELA_WAIT_FOR(fixture.ports.editSessions.size() == row + 1, "the dialog is up");
        }
        QCOMPARE(copyOf.size(), 3);
        const qsizetype asked = fixture.ports.actionChoices.size();

        fixture.ports.actionAnswers.enqueue(2); // "Încarcă"
        await(EditCycle::recoverLeftCopies(
            ports(), {&DocumenteMeleScreenState::editare(), &BibliotecaMeaScreenState::editare()}));
        QCOMPARE(fixture.ports.actionChoices.size(), asked + 1);
        QCOMPARE(fixture.ports.actionChoices.constLast().title, QString("Modificări neîncărcate"));
        QVERIFY(fixture.ports.actionChoices.constLast().text.contains("Cerere schimbată"));
        QCOMPARE(await(DocumenteService::download(changedId)).value_or(""), edited);
        QCOMPARE(fixture.ports.messages.constLast().text, QString("Modificările au fost salvate"));
        QVERIFY(!QFile::exists(copyOf.value("Cerere schimbată")));
        QVERIFY(!QFile::exists(copyOf.value("Cerere neschimbată")));
        QVERIFY2(QFile::exists(copyOf.value("Cerere deschisă")), "a copy an editor holds is left alone");
        QCOMPARE(await(DocumenteService::download(unchangedId)).value_or(""), docx);
    }

    // Cancelling the Word-missing dialog deletes the copy and shows no synchronisation dialog;
    // a personal template without a file name is edited as "template.docx".
    void editCycleCancelledAndTemplateName()
    {
        QVERIFY(fixture.logInFresh());
        QVERIFY(await(TemplateUriService::uploadTemplate("Model", {}, docx, "Model.docx", "cerere")).success());
        BibliotecaMeaScreenState state(ports());
        LOAD(state);
        fixture.ports.actionAnswers.enqueue(0); // "Anulează"
        state._editeaza(0);
        SCRIVELA_WAIT_FOR(fixture.ports.actionChoices.size() == 1, "the Word-missing dialog was shown");
        QCOMPARE(fixture.ports.actionChoices.first().title, QString("Microsoft Word nu e instalat"));
        QTRY_VERIFY(copies().isEmpty());
        QVERIFY(fixture.ports.editSessions.isEmpty());

        fixture.ports.actionAnswers.enqueue(1); // "Default app": xdg-open, recorded
        state._editeaza(0);
        SCRIVELA_WAIT_FOR(fixture.ports.editSessions.size() == 1 && copies().isEmpty(), "the cycle ended");
        QCOMPARE(fixture.ports.editSessions.first(), QString("Template: Model"));
        QCOMPARE(desktop.started.constLast().program, QString("xdg-open"));
        QVERIFY(desktop.started.constLast().arguments.constLast().endsWith(".docx"));
    }

    // Each screen's table: an enabled action always runs something, and every action that
    // runs is one of the cases below.
    void everyOfferedActionRuns()
    {
        QCOMPARE(runnableKeys(TemplateLibraryScreenState::actions()), casesOf("library"));
        QCOMPARE(runnableKeys(DocumenteMeleScreenState::actions()), casesOf("documents"));
        QCOMPARE(runnableKeys(BibliotecaMeaScreenState::actions()), casesOf("mine"));
        QCOMPARE(runnableKeys(TemplateAdminScreenState::actions()), casesOf("admin"));
    }

    // A tile's action, chosen as the view chooses it (by key), runs its own step; a tile
    // offers each action once.
    void tileActionsRunTheirOwnStep_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("step");
        for (const ActionCase &c : actionCases)
            QTest::addRow("%s %s", c.screen, c.key) << c.screen << c.key << QString::fromUtf8(c.step);
    }
    void tileActionsRunTheirOwnStep()
    {
        QFETCH(QString, screen);
        QFETCH(QString, key);
        QFETCH(QString, step);
        QVERIFY(fixture.logInFresh());
        QVERIFY(
            await(DocumenteService::upload("cerere", "Cerere", "Cerere.docx", docx, {}, {}, {}, "draft")).success());
        QVERIFY(await(TemplateUriService::uploadTemplate("Model", {}, docx, "Model.docx", "cerere")).success());
        std::unique_ptr<FileLibraryState> state;
        if (screen == "library")
            state = std::make_unique<TemplateLibraryScreenState>(ports());
        else if (screen == "documents")
            state = std::make_unique<DocumenteMeleScreenState>(ports());
        else if (screen == "mine")
            state = std::make_unique<BibliotecaMeaScreenState>(ports());
        else
            state = std::make_unique<TemplateAdminScreenState>(ports());
        LOAD(*state);
        QVERIFY(state->cards().rowCount() > 0);
        const QVariantMap tile = tileAt(*state, 0);
        QStringList offered = actionKeys(tile);
        if (tile.contains("badge"))
            offered << tile.value("badge").toMap().value("action").toString();
        QCOMPARE(offered.removeDuplicates(), 0);
        QVERIFY2(offered.contains(key), qPrintable(offered.join(' ')));
        if (step.contains("%1"))
            step = step.arg(tile.value("titlu").toString());

        state->_actiune(0, key);
        SCRIVELA_WAIT_FOR(stepsShown(fixture.ports).contains(step), qPrintable(stepsShown(fixture.ports).join(" | ")));
        QTRY_VERIFY(copies().isEmpty()); // an edit cycle ends with its copy gone
    }
};

QTEST_GUILESS_MAIN(FileScreensTest)
#include "file_screens_test.moc"
