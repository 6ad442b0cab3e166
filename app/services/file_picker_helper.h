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
};

// Choosing a document to upload and a place to save a download.
class FilePickerHelper {
public:
    // The file the user picked among those with the given extensions (any file when the list
    // is empty), read whole; nothing when the dialog was cancelled. A picked file that cannot
    // be read is an AppError.
    [[nodiscard]] static QCoro::Task<std::optional<PickedFile>> pickDocument(FileDialogs &dialogs,
                                                                           QStringList extensions, QString title);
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
    static QCoro::Task<std::optional<PickedFile>> _pickDocumentCrossPlatform(FileDialogs &dialogs,
                                                                            QStringList extensions, QString title);
    static QCoro::Task<std::optional<QString>> _saveAsCrossPlatform(FileDialogs &dialogs, QString suggestedName,
                                                                   QString title);
};
