#pragma once

#include "platform/edit_copy.h"
#include "platform/platform_paths.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The bridge to the installed word processor: finds Microsoft Word or LibreOffice, writes the
// temporary copy of a stored file, opens it, and reads the copy back when the user says it
// was saved.
class WordProcessorBridge {
public:
    explicit WordProcessorBridge(DesktopPlatform &platform) : m_platform(platform) {}

    [[nodiscard]] bool wordInstalled() const;
    [[nodiscard]] bool libreOfficeInstalled() const;

    // Writes the content to a new copy in the temporary edit folder and answers its path:
    // "contracte_edit_{id}_{ms}.{ext}" in "scrivela_edit" under the Documents folder. A name
    // whose extension is not one of openableExtensions() is an AppError: nothing is written.
    QString writeTempFile(int itemId, const QString &fileName, const QByteArray &content) const;

    // Start the word processor on the file as a process of its own; false when it is not
    // installed. An executable that exists but cannot be started is an AppError.
    bool openInWord(const QString &path) const;
    bool openInLibreOffice(const QString &path) const;

    // Milliseconds since the Unix epoch; 0 when the file cannot be read.
    [[nodiscard]] qint64 lastModified(const QString &path) const;
    [[nodiscard]] std::optional<QByteArray> readBytes(const QString &path) const;
    // The copy's content and fingerprint; nothing when it is missing or cannot be read.
    [[nodiscard]] std::optional<CopySnapshot> snapshot(const QString &path) const;
    // Whether a word processor still has the copy open: LibreOffice keeps ".~lock.NAME#" and
    // Word "~$NAME" (the name's first two letters replaced when it is long) beside it.
    [[nodiscard]] bool heldByEditor(const QString &path) const;
    // Deletes the copy and its record; a copy that is missing or still held open is left alone.
    void cleanup(const QString &path) const;

    // The record that ties a copy to its item, kept beside the copy.
    void writeRecord(const QString &path, const EditCopyRecord &record) const;
    [[nodiscard]] std::optional<EditCopyRecord> readRecord(const QString &path) const;
    // The copies in the edit folder that have a record: those a quit or a crash left behind,
    // and those whose cycle is still open.
    [[nodiscard]] QStringList recordedCopies() const;

    [[nodiscard]] QString tempFolder() const;
    // The copy's extension: the last dot-separated piece of the server-given name in lower
    // case when it is made of letters and digits only; "docx" otherwise. Nothing of the name
    // can thus turn the copy's path into another folder.
    [[nodiscard]] static QString copyExtension(const QString &fileName);
    // The kinds of document a copy may be, and so be opened with its associated program.
    [[nodiscard]] static const QStringList &openableExtensions();
    // Whether the bytes of a copy hold a whole file as far as its kind tells: .docx, .xlsx,
    // .pptx, .odt, .ods and .odp are ZIP archives, so they start with "PK" and end with the
    // archive's closing record, which a program still writing the file has not written yet.
    // Other kinds are taken as they are.
    [[nodiscard]] static bool looksComplete(const QString &extension, const QByteArray &bytes);

private:
    [[nodiscard]] static QString copyName(const QString &path);
    [[nodiscard]] static QString besideCopy(const QString &path, const QString &name);
    [[nodiscard]] static QString recordPath(const QString &path);
    [[nodiscard]] std::optional<QString> firstExisting(const QStringList &executables) const;
    bool startOn(const std::optional<QString> &executable, const QString &path) const;

    DesktopPlatform &m_platform;
};

// The word-processor bridge on the machine the application runs on.
class WordEditor {
public:
    [[nodiscard]] static bool wordInstalled() { return bridge().wordInstalled(); }
    [[nodiscard]] static bool libreOfficeInstalled() { return bridge().libreOfficeInstalled(); }
    static QString writeTempFile(int itemId, const QString &fileName, const QByteArray &content)
    {
        return bridge().writeTempFile(itemId, fileName, content);
    }
    static bool openInWord(const QString &path) { return bridge().openInWord(path); }
    static bool openInLibreOffice(const QString &path) { return bridge().openInLibreOffice(path); }
    [[nodiscard]] static qint64 lastModified(const QString &path) { return bridge().lastModified(path); }
    [[nodiscard]] static std::optional<QByteArray> readBytes(const QString &path) { return bridge().readBytes(path); }
    static void cleanup(const QString &path) { bridge().cleanup(path); }

private:
    static WordProcessorBridge &bridge();
};
