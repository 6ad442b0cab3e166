#pragma once

#include "await.h"
#include "memory_stores.h"
#include "recording_peer.h"
#include "scripted_ports.h"
#include "test_server.h"
#include "wait.h"

#include "mechanisms/list_screen_state.h"
#include "mechanisms/register_state.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

// A real server for the list screens' tests, a login on it, and the steps those tests take:
// load a screen, open its form, wait for the reload that follows a change.
class ListStateFixture {
public:
    // Starts the server with the demo data; a test fails when this answers false.
    bool start()
    {
        m_server = std::make_unique<TestServer>();
        if (!m_server->isRunning())
            return false;
        m_demo = m_server->seedDemo();
        ApiService::setBaseUrl(m_server->baseUrl());
        AuthService::useStores(std::make_shared<MemoryCredentials>(), std::make_shared<MemoryPreferences>());
        return !m_demo.email.isEmpty();
    }
    [[nodiscard]] QString error() const { return m_server ? m_server->error() : QString(); }

    // Logs in as the demo subscriber, with its sample records.
    bool logInDemo() { return logIn(m_demo.email, m_demo.password); }
    // Logs in as a new subscriber without any record.
    bool logInFresh(bool superadmin = false)
    {
        const QString email = QStringLiteral("gol%1@firma.ro").arg(++m_accounts);
        return logIn(email, m_server->createAccount(email, superadmin));
    }

    // The transport talks to `peer` instead of the server until `useServer`.
    static void usePeer(const RecordingPeer &peer) { ApiService::setBaseUrl(peer.baseUrl()); }
    void useServer() { ApiService::setBaseUrl(m_server->baseUrl()); }

    ScriptedPorts ports;

private:
    bool logIn(const QString &email, const QString &parola)
    {
        useServer();
        return !parola.isEmpty() && await(AuthService::login(email, parola)).success();
    }

    std::unique_ptr<TestServer> m_server;
    TestServer::Login m_demo;
    int m_accounts = 0;
};

// The id the backend gave a new record, 0 when it gave none.
inline int idOf(const Envelope &answer)
{
    return idNou(answer).value_or(0);
}

// Stores a client with only its name; answers its id.
inline int addClient(const QString &denumire)
{
    Client client;
    client.denumire = denumire;
    return idOf(await(ContracteService::addClient(client)));
}

// Runs the first load of a screen and waits for its end.
#define LOAD(state)                                                 \
    do {                                                            \
        (state)._incarca();                                         \
        SCRIVELA_WAIT_FOR(!(state).loading(), "the screen loaded"); \
    } while (false)

// Runs `action` and waits for the reload it causes to finish.
#define AND_WAIT_FOR_RELOAD(state, action)                                                       \
    do {                                                                                         \
        QSignalSpy loadingSpy((state).model(), &CardListModel::loadingChanged);                  \
        action;                                                                                  \
        SCRIVELA_WAIT_FOR(loadingSpy.count() >= 2 && !(state).loading(), "the screen reloaded"); \
    } while (false)

// A form as its dialog opened: the row it edits (-1: a new record), its values and title.
struct OpenedForm {
    int row = -1;
    QVariantMap valori;
    bool nou = false;
    QString titlu;
};

// Opens a row's form, looks at it and cancels it.
inline OpenedForm openForm(ScriptedPorts &ports, FormListState &state, int row)
{
    const qsizetype before = ports.drafts.size();
    ports.draftAnswers.enqueue(std::nullopt);
    state._formular(row);
    if (ports.drafts.size() != before + 1)
        return {};
    const DialogDraft &draft = ports.drafts.constLast();
    return {row, draft.initialValues(), row < 0, draft.title};
}

// Opens the form again and saves it with its values changed by `changes`; true when the save
// was sent and the reload that follows has ended.
inline bool saveForm(ScriptedPorts &ports, FormListState &state, const OpenedForm &form, const QVariantMap &changes)
{
    QSignalSpy loadingSpy(state.model(), &CardListModel::loadingChanged);
    ports.draftAnswers.enqueue(changes); // a form given back after a refusal finds no answer: closed
    state._formular(form.row);
    return QTest::qWaitFor([&] { return loadingSpy.count() >= 2 && !state.loading(); }, 10000);
}

// The card texts on screen, top to bottom.
inline QStringList titles(const ListScreenState &state)
{
    QStringList result;
    for (int row = 0; row < state.cards().rowCount(); ++row)
        result.append(state.cards().cardAt(row).titlu);
    return result;
}

inline QStringList details(const ListScreenState &state)
{
    QStringList result;
    for (int row = 0; row < state.cards().rowCount(); ++row)
        result.append(state.cards().cardAt(row).detaliu.value_or(QStringLiteral("<none>")));
    return result;
}

// The row whose card has this title, -1 when none has.
inline int rowOf(const ListScreenState &state, const QString &titlu)
{
    return int(titles(state).indexOf(titlu));
}
