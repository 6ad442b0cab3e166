/*
 * Shows the open and save dialogs through a FileDialogs and turns their answers into a file read
 * whole or a path to write. pickDocument builds the dialog's filters from the extensions, takes
 * the first URL returned and reads it through readPicked, which applies the size limit. saveAs
 * offers a suggested name cut down to a safe last segment. A cancelled dialog yields nothing; an
 * unreadable or oversized file throws an AppError.
 */
#include "platform/file_picker_helper.h"

#include "document/export_file_name.h"
#include "models/app_error.h"
#include "models/tipuri_document.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QCoro::Task<std::optional<PickedFile>> FilePickerHelper::pickDocument(FileDialogs &dialogs, QStringList extensions,
                                                                      QString title, qint64 maxBytes)
{
    co_return co_await _pickDocumentCrossPlatform(dialogs, std::move(extensions), std::move(title), maxBytes);
}

PickedFile FilePickerHelper::readPicked(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Fișierul %1 nu a putut fi citit: %2").arg(path, file.errorString()));
    // Refused before it is read: a file the server would refuse is never held in memory.
    if (file.size() > maxBytes)
        throw AppError(QStringLiteral("Fișierul %1 are %2; limita este %3")
                           .arg(QFileInfo(path).fileName(), FisierText::dimensiuneFormatata(file.size()),
                                FisierText::dimensiuneFormatata(maxBytes)));
    QByteArray bytes = file.readAll();
    // readAll can return the bytes read so far even when reading failed, so the device's error is
    // checked before a partial file is handed on.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Fișierul %1 nu a putut fi citit: %2").arg(path, file.errorString()));
    return PickedFile{QFileInfo(path).fileName(), std::move(bytes)};
}

QCoro::Task<std::optional<QString>> FilePickerHelper::saveAs(FileDialogs &dialogs, QString suggestedName, QString title)
{
    co_return co_await _saveAsCrossPlatform(dialogs, std::move(suggestedName), std::move(title));
}

QStringList FilePickerHelper::nameFilters(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return {QStringLiteral("Toate fișierele (*)")};
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    return {QStringLiteral("Fișiere acceptate (%1)").arg(patterns.join(u' '))};
}

QString FilePickerHelper::safeSuggestedName(const QString &name)
{
    // Slash and backslash both split, whatever the host, so "a\\b/../c.pdf" is reduced to "c.pdf".
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // The same characters that documents' file names avoid; a name of dots only would point
    // at a folder.
    const QString safe = ExportFileName::withSafeCharacters(name.split(separators).constLast());
    static const QRegularExpression dotsOnly(QStringLiteral("^\\.*$"));
    // The pattern also matches an empty string, so an empty result, ".", or ".." all give an empty
    // suggestion.
    return dotsOnly.match(safe).hasMatch() ? QString() : safe;
}

QCoro::Task<std::optional<PickedFile>> FilePickerHelper::_pickDocumentCrossPlatform(FileDialogs &dialogs,
                                                                                    QStringList extensions,
                                                                                    QString title, qint64 maxBytes)
{
    const QList<QUrl> chosen = co_await dialogs.chooseFileToOpen(title, nameFilters(extensions));
    // Only the first URL is used; an empty list or an empty URL counts as cancelled.
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        co_return std::nullopt;

    co_return readPicked(chosen.constFirst().toLocalFile(), maxBytes);
}

QCoro::Task<std::optional<QString>> FilePickerHelper::_saveAsCrossPlatform(FileDialogs &dialogs, QString suggestedName,
                                                                           QString title)
{
    const std::optional<QUrl> chosen = co_await dialogs.chooseFileToSave(title, safeSuggestedName(suggestedName));
    // A URL that is not a local file gives an empty path and is treated as cancelled.
    if (!chosen || chosen->toLocalFile().isEmpty())
        co_return std::nullopt;
    co_return chosen->toLocalFile();
}
