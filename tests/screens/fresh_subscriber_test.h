#pragma once

#include "list_state_fixture.h"

#include <QObject>

// The base of the document screens' tests: one real server for the whole run and, before each
// test, fresh scripted ports and a new subscriber without any record, so that every test starts
// from an empty register. The screens' clock stands at noon on 10 June 2025.
class FreshSubscriberTest : public QObject {
    Q_OBJECT

protected:
    ListStateFixture m_fixture;
    ScriptedPorts &m_ports = m_fixture.ports;

    Ports ports()
    {
        m_ports.fixedNow = QDateTime(QDate(2025, 6, 10), QTime(12, 0));
        return m_ports.ports();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_fixture.start(), qPrintable(m_fixture.error())); }

    void init()
    {
        m_ports = ScriptedPorts();
        QVERIFY(m_fixture.logInFresh());
    }
};
