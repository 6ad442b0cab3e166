#pragma once

#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QTimer>
#include <memory>

class QQuickItem;
class QQuickWindow;

// Drives the running window to one page, the way a user would, and writes a picture of it:
// logs in through the login form, then opens a dashboard destination or the signature dialog.
// Pages: "splash", "login", "dashboard", "semnatura", a destination key ("clienti", ...), or
// a page above a register: "contract-nou", "contract-editare" and their PV and letter kin
// (the edited record is the register's first); a register with a chip selected
// ("contracte-expira-curand"); the month's PV dialog ("pv-lunare") or the PDF export's progress
// ("export-pdf") of a register; or one of those with the keyboard's focus
// brought somewhere by key presses: "focus-card", "focus-chip", "focus-modul", "focus-dialog".
class ScreenshotDriver : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString file;
        QString page;
        QString email;    // for pages behind the login
        QString password; // taken from the environment, never from the command line
    };

    ScreenshotDriver(QQuickWindow *window, Request request);

    // A key pressed to bring the focus somewhere: once, or again and again until the item that
    // has the focus has an object name that starts with `until`.
    struct KeyStep {
        Qt::Key key;
        QString until;
    };
    // A picture of where the focus is: the page it starts from, the detail tab shown (or -1)
    // and the keys pressed there.
    struct FocusShot {
        QString page;
        QString opens;
        int tab = -1;
        QList<KeyStep> keys;
    };
    static const QList<FocusShot> &focusShots();

private:
    void step();
    void capture();
    // The next of the focus shot's keys; the picture once they are all pressed.
    void pressNextKey();
    void save();
    void fail(const QString &why);
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    [[nodiscard]] QQuickItem *currentRootPage() const;
    // Opens a page above a register once the register has loaded; true when it is open.
    bool openAboveRegister(QQuickItem *dashboard);
    // Selects the register's chip that the page names, once the register has loaded; true then.
    bool selectChip(QQuickItem *dashboard);
    // The library's "Gestionare", once the library has loaded.
    bool openAdministration(QQuickItem *dashboard);
    // A register's action that the page names ("pv-lunare", "export-pdf"), step by step.
    void runRegisterAction(QQuickItem *dashboard, bool exportPdf);
    // Lets the held worker threads go: the application cannot end while they wait.
    void releaseWorkers();

    QQuickWindow *m_window;
    Request m_request;
    QTimer m_poll;
    QTimer m_deadline;
    bool m_loginSent = false;
    bool m_destinationChosen = false;
    bool m_pageOpened = false;
    bool m_previewRequested = false;
    bool m_actionStarted = false;
    // The worker threads held while the export's progress is pictured, released once it is.
    std::shared_ptr<QSemaphore> m_heldWorkers;
    QObject *m_dialog = nullptr;
    const FocusShot *m_focus = nullptr;
    qsizetype m_keyStep = 0;
    int m_presses = 0;
    QTimer m_keys;
};
