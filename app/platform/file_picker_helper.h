#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// A file chosen in the open-file dialog: its name (no folder) and its whole content.
struct PickedFile {
    QString name;
    QByteArray bytes;
};

// The native open-file and save-file dialogs, shown by the user-interface layer.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Single selection; the files chosen, none when cancelled.
    [[nodiscard]] virtual QCoro::Task<QList<QUrl>> chooseFileToOpen(QString title, QStringList nameFilters) = 0;
    // The location chosen, nothing when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QUrl>> chooseFileToSave(QString title, QString suggestedName) = 0;
    // A folder to write into, nothing when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QUrl>> chooseFolder(QString title) = 0;
};

// Choosing a document to upload and a place to save a download.
class FilePickerHelper {
public:
    // The largest file the server stores.
    static constexpr qint64 serverFileLimit = 15 * 1024 * 1024;

    // The file the user picked among those with the given extensions (any file when the list
    // is empty), read whole; nothing when the dialog was cancelled. A picked file that cannot
    // be read, or that is larger than `maxBytes`, is an AppError.
    [[nodiscard]] static QCoro::Task<std::optional<PickedFile>>
    pickDocument(FileDialogs &dialogs, QStringList extensions, QString title, qint64 maxBytes = serverFileLimit);
    // Reads a picked file whole. A file larger than `maxBytes` is refused before it is read,
    // with a message that names the limit; so is one that cannot be read.
    [[nodiscard]] static PickedFile readPicked(const QString &path, qint64 maxBytes = serverFileLimit);
    // The full path the user chose, nothing when cancelled. The suggested name comes from the
    // server, so only its last path segment, made safe for a file name, is offered.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> saveAs(FileDialogs &dialogs, QString suggestedName,
                                                                    QString title);

    // The dialog's name filters for the extensions: lower and upper case, or every file.
    [[nodiscard]] static QStringList nameFilters(const QStringList &extensions);
    // The last path segment of a name with every character that is invalid in a file name
    // replaced by "_".
    [[nodiscard]] static QString safeSuggestedName(const QString &name);

private:
    static QCoro::Task<std::optional<PickedFile>>
    _pickDocumentCrossPlatform(FileDialogs &dialogs, QStringList extensions, QString title, qint64 maxBytes);
    static QCoro::Task<std::optional<QString>> _saveAsCrossPlatform(FileDialogs &dialogs, QString suggestedName,
                                                                    QString title);
};
