#pragma once

#include "platform/word_editor.h"
#include "services/envelope.h"
#include "shell/ports.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class ListScreenState;

// What differs between the kinds of stored file that are edited in a word processor: the
// backend calls and the texts of the two dialogs.
struct EditCycleKind {
    QString key; // names the kind in the records of copies left behind
    QCoro::Task<std::optional<QByteArray>> (*download)(int id);
    QCoro::Task<Envelope> (*uploadBlob)(int id, QString fisierNume, QByteArray bytes);
    QString wordLipsaTitlu;
    QString wordLipsaText;
    QStringList instructiuni;
    QString redeschide;
    QString salvat;
    bool aratCale = false; // the synchronisation dialog shows the copy's full path
};

// The stored file being edited.
struct EditedFile {
    int id = 0;
    QString fisierNume; // the name of the copy's kind and of the upload
    QString antet;      // the synchronisation dialog's header line
};

// The programs a copy can be opened with.
enum class EditProgram { Word, LibreOffice, Default };

// One synchronisation dialog: the copy that is being edited, and what the user does with it
// until the dialog closes. The baseline is what the server holds of the copy (as written, then
// as last uploaded); any difference from it is a change, so the copy is never deleted while it
// holds a change the server has not received, unless the user says so, nor while a word
// processor still has it open, unless the user says so.
class EditSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A session belongs to its edit cycle")
    Q_PROPERTY(QString antet READ antet CONSTANT)
    Q_PROPERTY(QStringList instructiuni READ instructiuni CONSTANT)
    Q_PROPERTY(QString cale READ caleAfisata CONSTANT)
    Q_PROPERTY(QString redeschideText READ redeschideText CONSTANT)
    Q_PROPERTY(QString salvatText READ salvatText CONSTANT)
    Q_PROPERTY(bool salvat READ salvat NOTIFY changed)
    Q_PROPERTY(bool seIncarca READ seIncarca NOTIFY changed)

public:
    EditSession(Ports ports, const EditCycleKind &kind, EditCopyRecord record, QString path, EditProgram program,
                QPointer<ListScreenState> screen);

    [[nodiscard]] QString antet() const { return m_record.antet; }
    [[nodiscard]] QStringList instructiuni() const { return m_kind.instructiuni; }
    [[nodiscard]] QString caleAfisata() const { return m_kind.aratCale ? m_path : QString(); }
    [[nodiscard]] QString redeschideText() const { return m_kind.redeschide; }
    [[nodiscard]] QString salvatText() const { return m_kind.salvat; }
    [[nodiscard]] bool salvat() const { return m_salvat; }
    [[nodiscard]] bool seIncarca() const { return m_seIncarca; }
    [[nodiscard]] bool terminata() const { return m_terminata; }
    // The session ended with the user's word to leave the copy where it is.
    [[nodiscard]] bool keepsCopy() const { return m_keepsCopy; }
    [[nodiscard]] QString path() const { return m_path; }

    // "Salvează în aplicație": uploads the copy when it differs from the baseline and is a
    // whole file; true when the server took it.
    QCoro::Task<bool> salveaza();
    // "Închide": ends the session, asking first when the copy holds a change that was not
    // uploaded, and when a word processor still has it open; true when it ended.
    QCoro::Task<bool> inchide();
    // Opens the copy again with the program it was opened with first.
    void redeschide();
    // Asks the session's dialog to come to the front (the item was asked to be edited again).
    void bringForward() { Q_EMIT forwardRequested(); }

    Q_INVOKABLE void _salveaza();
    Q_INVOKABLE void _inchide();
    Q_INVOKABLE void _redeschide();

Q_SIGNALS:
    void changed();
    // The session has ended; its dialog closes.
    void terminataChanged();
    void forwardRequested();

private:
    void setSeIncarca(bool value);
    void termina();

    Ports m_ports;
    const EditCycleKind &m_kind;
    EditCopyRecord m_record;
    QString m_path;
    EditProgram m_program;
    QPointer<ListScreenState> m_screen;
    WordProcessorBridge m_bridge;
    bool m_salvat = false;
    bool m_seIncarca = false;
    bool m_terminata = false;
    bool m_keepsCopy = false;
};

namespace EditCycle {

// Opens a copy of the stored file in the word processor (or, when Word is missing, the
// program the user chooses), shows the synchronisation dialog until the user closes it, and
// then deletes the copy. `screen` is the hosting screen: its list reloads after each upload,
// and a screen closed before the dialog opens ends the cycle, leaving the copy. An item whose
// cycle is open gets no second one: its dialog comes to the front.
QCoro::Task<> run(Ports ports, QPointer<ListScreenState> screen, const EditCycleKind &kind, EditedFile file);

// Offers, once per subscriber and run of the application, the copies of this subscriber's
// items that an earlier run left with changes the server never received: upload them to their
// item, open them again, or discard them. Copies that hold nothing new are deleted; copies a
// word processor still holds are left for later.
QCoro::Task<> recoverLeftCopies(Ports ports, QList<const EditCycleKind *> kinds);

// Starts the program on the copy, never waiting for it; the error of a program that cannot be
// started.
std::optional<QString> open(DesktopPlatform &platform, EditProgram program, const QString &path);

} // namespace EditCycle
