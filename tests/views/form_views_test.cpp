// The three document forms load offscreen in both modes with their bindings resolved; the
// type-ahead pickers answer the keyboard; Tab walks the fields in reading order.
#include "app_on_server.h"
#include "await.h"
#include "test_server.h"
#include "view_harness.h"

#include "mechanisms/document_form.h"
#include "mechanisms/register_state.h"
#include "models/adresa.h"
#include "models/proces_verbal.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"

namespace {

// Builds the QML source of a window that holds the given page, with the page's property named by
// argument bound to the record; the page and a DialogHost share a 1000 by 1300 window.
QByteArray windowWith(const QString &page, const QString &argument, const QVariantMap &record)
{
    // An empty record becomes "({})", an empty object literal: without the parentheses QML would
    // read the braces as an empty block. Any other record is written as compact JSON, which is
    // also a valid JavaScript object literal.
    const QString value =
        record.isEmpty()
            ? QStringLiteral("({})")
            : QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact));
    // The placeholders fill in order: page "AdresaFormScreen", argument "adresa" and a record give
    // "AdresaFormScreen { anchors.fill: parent; adresa: {...} }" inside the window.
    return QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Scrivela
        ApplicationWindow { width: 1000; height: 1300; %1 { anchors.fill: parent; %2: %3 } DialogHost {} })")
        .arg(page, argument, value)
        .toUtf8();
}

} // namespace

// Tests of the three document forms, run against the test server under Session::OwnAccount;
// seedServer prepares the records that the edit rows pass to the forms.
class FormViewsTest : public ViewTest {
    Q_OBJECT

public:
    FormViewsTest() : ViewTest(Session::OwnAccount) {}

private:
    // The saved contract, read back as a variant map so it can be passed straight to windowWith.
    QVariantMap m_contract;
    // A procesul verbal record that is only built here and never sent to the server; its
    // contractId points at the saved contract.
    QVariantMap m_pv;
    // A letter record that, like m_pv, exists only as a variant map for the edit rows.
    QVariantMap m_adresa;

    // Loads the window built by windowWith and passes "formLoading" to loadSettled along with the
    // QML source.
    QQuickWindow *show(const QString &page, const QString &argument, const QVariantMap &record)
    {
        return m_harness.loadSettled(windowWith(page, argument, record), QStringLiteral("formLoading"));
    }

    static QString textOf(QQuickWindow *window, const QString &name)
    {
        QQuickItem *item = ViewHarness::find(window, name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    void seedServer() override
    {
        // Acme's id is taken from the server's answer. It is 0 when the answer carries no new id,
        // and the contract and PV below then point at client 0.
        const int acme = idNou(await(ContracteService::addClient(
                                   {.cif = QStringLiteral("RO1"), .denumire = QStringLiteral("Acme SRL")})))
                             .value_or(0);
        // Beta and Acvila exist only to feed the client picker: "ac" matches Acme and Acvila but
        // not "Beta SRL".
        QVERIFY(await(ContracteService::addClient({.denumire = QStringLiteral("Beta SRL")})).success());
        QVERIFY(await(ContracteService::addClient({.denumire = QStringLiteral("Acvila SA")})).success());
        Contract c;
        c.clientId = acme;
        c.numarContract = QStringLiteral("125");
        c.titlu = QStringLiteral("Mentenanță");
        c.dataInceput = QStringLiteral("2025-01-31");
        // The contract is saved so that the PV's contractId refers to a real contract; the PV form
        // then shows it as "125 — Mentenanță".
        c.id = idNou(await(ContracteService::addContract(c)));
        m_contract = c.toJson().toObject().toVariantMap();
        ProcesVerbal pv;
        // Fixed ids stand in for saved records, because the PV and the letter are only handed to
        // the forms.
        pv.id = 9;
        pv.clientId = acme;
        pv.contractId = c.id;
        pv.numarPv = QStringLiteral("45");
        pv.titlu = QStringLiteral("Recepție");
        pv.dataPv = QStringLiteral("2025-02-28");
        m_pv = pv.toJson().toObject().toVariantMap();
        Adresa a;
        a.id = 3;
        a.numarAdresa = QStringLiteral("12");
        a.subiect = QStringLiteral("Notificare");
        a.dataAdresa = QStringLiteral("2025-03-01");
        a.destinatar = QStringLiteral("Primăria Florești");
        m_adresa = a.toJson().toObject().toVariantMap();
    }

private Q_SLOTS:
    // Each form has a new row (empty record, empty number) and an edited row (the stored record
    // and its number). All edited rows share the save label "Salvează modificările".
    void formsLoadInBothModes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("numar");
        QTest::newRow("new contract") << "ContractFormScreen"
                                      << "contract" << false << "Contract nou"
                                      << "Creează contractul"
                                      << "";
        QTest::newRow("edited contract") << "ContractFormScreen"
                                         << "contract" << true << "Editează contract"
                                         << "Salvează modificările"
                                         << "125";
        QTest::newRow("new PV") << "ProcesVerbalFormScreen"
                                << "pv" << false << "Proces verbal nou"
                                << "Creează PV"
                                << "";
        QTest::newRow("edited PV") << "ProcesVerbalFormScreen"
                                   << "pv" << true << "Editează proces verbal"
                                   << "Salvează modificările"
                                   << "45";
        QTest::newRow("new letter") << "AdresaFormScreen"
                                    << "adresa" << false << "Adresă nouă"
                                    << "Creează adresa"
                                    << "";
        QTest::newRow("edited letter") << "AdresaFormScreen"
                                       << "adresa" << true << "Editează adresa"
                                       << "Salvează modificările"
                                       << "12";
    }

    void formsLoadInBothModes()
    {
        QFETCH(QString, page);
        QFETCH(QString, argument);
        QFETCH(bool, edit);
        QFETCH(QString, title);
        QFETCH(QString, save);
        QFETCH(QString, numar);
        // A new form gets an empty map. An edited form gets the member that matches the argument,
        // and any argument other than contract or pv falls through to the letter.
        const QVariantMap record = !edit                    ? QVariantMap()
                                   : argument == "contract" ? m_contract
                                   : argument == "pv"       ? m_pv
                                                            : m_adresa;
        QQuickWindow *window = show(page, argument, record);
        QVERIFY(window);
        QCOMPARE(textOf(window, "pageTitle"), title);
        QCOMPARE(textOf(window, "saveButton"), save);
        // The save button in the title bar shows only when editing, but it carries the "save" icon
        // in both modes.
        QCOMPARE(ViewHarness::find(window, "titleSave")->isVisible(), edit);
        QCOMPARE(ViewHarness::iconNames(ViewHarness::find(window, "titleSave")), QStringList{"save"});
        auto *numarField = ViewHarness::find(window, "form_numar");
        // The numar field wraps its text input, which it exposes through its "input" property.
        QCOMPARE(numarField->property("input").value<QQuickItem *>()->property("text").toString(), numar);
        // The trailing " *" in the accessible name marks the field as required.
        QCOMPARE(ViewHarness::accessibleName(numarField->property("input").value<QQuickItem *>()).endsWith(" *"), true);
        // The PV picker's text is built from the contract's number and title: "125" and
        // "Mentenanță" give "125 — Mentenanță".
        if (edit && argument == "pv")
            QCOMPARE(textOf(window, "pickerInput_contract"), QStringLiteral("125 — Mentenanță"));
        // The stored date 2025-03-01 is displayed day first with dots: 01.03.2025.
        if (edit && argument == "adresa")
            QCOMPARE(textOf(window, "dateText_data_adresa"), QStringLiteral("01.03.2025"));
        // Every drop-down shows its value, a new record's defaults included.
        QCOMPARE(ViewHarness::find(window, "choice_status")->property("displayText").toString(),
                 QStringLiteral("Ciornă"));
    }

    // Typing shows the suggestions that match; the arrows and Enter choose one; an empty save
    // shows the errors under their fields.
    void aPickerByKeyboard()
    {
        // A new contract form with no record, so the client picker starts empty.
        QQuickWindow *window = show("ContractFormScreen", "contract", {});
        QVERIFY(window);
        QQuickItem *input = ViewHarness::find(window, "pickerInput_client");
        // Focus has to be inside the picker for the typed keys to reach it.
        input->forceActiveFocus();
        ViewHarness::type(window, QStringLiteral("ac"));
        QQuickItem *list = ViewHarness::find(window, "suggestionList_client");
        QTRY_VERIFY(list && list->isVisible());
        // "Beta SRL" has no "ac", so two suggestions remain.
        QTRY_COMPARE(list->property("count").toInt(), 2); // Acme and Acvila
        QQuickItem *panel = list->parentItem();
        // The suggestion panel is capped at 600 by 250, well inside the 1000-wide window.
        QVERIFY(panel->width() <= 600 && panel->height() <= 250);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(input->property("text").toString(), QStringLiteral("Acvila SA"));
        // The form's state object is reached through the contractForm item's "form" property, so
        // the selection can be checked directly rather than through the screen.
        auto *form = ViewHarness::find(window, "contractForm")->property("form").value<DocumentFormState *>();
        QVERIFY(form->client()->selectat());

        // Changing the text ends the selection; the save then names what is missing.
        QTest::keyClick(window, Qt::Key_Backspace);
        // This is checked without QTRY, so dropping the selection has to happen within the key
        // event itself.
        QVERIFY(!form->client()->selectat());
        // Escape closes the suggestion list before the save click, so the list does not sit over
        // the button.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        // Saving with no client selected and an empty number fills both error labels.
        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_VERIFY(ViewHarness::find(window, "error_client")->isVisible());
        QCOMPARE(textOf(window, "error_client"), QStringLiteral("Selectați un client"));
        QCOMPARE(textOf(window, "error_numar"), QStringLiteral("Obligatoriu"));
    }

    // Tab walks the fields in reading order.
    void tabFollowsTheReadingOrder()
    {
        // An edited letter, so every field holds a value while Tab walks them.
        QQuickWindow *window = show("AdresaFormScreen", "adresa", m_adresa);
        QVERIFY(window);
        // The walk starts from the number field's inner input, the first field in reading order.
        ViewHarness::find(window, "form_numar")->property("input").value<QQuickItem *>()->forceActiveFocus();
        QStringList order;
        // Each pass records the focused item before pressing Tab, so the 8 names run from the
        // starting field to the seventh Tab stop.
        for (int i = 0; i < 8; ++i) {
            QQuickItem *focused = window->activeFocusItem();
            // Only the first two space-separated words are kept; for example "Client (opțional)
            // ..." is cut to "Client (opțional".
            order.append(ViewHarness::accessibleName(focused).section(u' ', 0, 1));
            QTest::keyClick(window, Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{"Nr. adresă", "Data adresă", "Status", "Subiect *", "Client (opțional",
                                     "Destinatar (text", "Categorie (opțional)", "Observații"}));
    }
};

QTEST_MAIN(FormViewsTest)
#include "form_views_test.moc"
