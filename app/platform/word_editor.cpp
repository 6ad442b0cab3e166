/*
 * Implements WordProcessorBridge over the DesktopPlatform it holds; every file and process
 * operation goes through m_platform.system(), and the bridge keeps no other state. An edit starts
 * when writeTempFile writes a copy and openInWord or openInLibreOffice starts a program on it. The
 * copy is later read back through snapshot, readBytes, looksComplete and heldByEditor. A JSON
 * record named after the copy can sit beside it; recordedCopies finds records again by that name
 * pattern, and cleanup removes a record only once its copy is gone. WordEditor routes its static
 * calls to one bridge built on the host platform.
 */
#include "platform/word_editor.h"

#include "models/app_error.h"

#include <QRegularExpression>

#include <algorithm>

// Checks the list in order and answers the first entry that is an existing file; nullopt when the
// list is empty or none exists.
std::optional<QString> WordProcessorBridge::firstExisting(const QStringList &executables) const
{
    for (const QString &executable : executables) {
        if (m_platform.system().isFile(executable))
            return executable;
    }
    return std::nullopt;
}

bool WordProcessorBridge::wordInstalled() const
{
    return firstExisting(m_platform.wordExecutables()).has_value();
}

bool WordProcessorBridge::libreOfficeInstalled() const
{
    return firstExisting(m_platform.libreOfficeExecutables()).has_value();
}

QString WordProcessorBridge::tempFolder() const
{
    return m_platform.joinPath(m_platform.documentsDir(), QStringLiteral("scrivela_edit"));
}

QString WordProcessorBridge::copyExtension(const QString &fileName)
{
    static const QRegularExpression lettersAndDigits(QStringLiteral("^[a-z0-9]{1,16}$"));
    // Example: "Contract.Final.DOCX" gives "docx". "contract" has one piece, so last is empty,
    // fails the pattern and becomes "docx". "a.tar.gz" gives "gz", which passes here but is
    // refused by writeTempFile.
    const QStringList pieces = fileName.split(u'.');
    const QString last = pieces.size() < 2 ? QString() : pieces.constLast().toLower();
    return lettersAndDigits.match(last).hasMatch() ? last : QStringLiteral("docx");
}

const QStringList &WordProcessorBridge::openableExtensions()
{
    static const QStringList extensions{QStringLiteral("docx"), QStringLiteral("doc"),  QStringLiteral("odt"),
                                        QStringLiteral("rtf"),  QStringLiteral("xlsx"), QStringLiteral("xls"),
                                        QStringLiteral("ods"),  QStringLiteral("pptx"), QStringLiteral("ppt"),
                                        QStringLiteral("odp"),  QStringLiteral("pdf"),  QStringLiteral("txt")};
    return extensions;
}

bool WordProcessorBridge::looksComplete(const QString &extension, const QByteArray &bytes)
{
    static const QStringList zipKinds{QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"),
                                      QStringLiteral("odt"),  QStringLiteral("ods"),  QStringLiteral("odp")};
    // The lookup is case-sensitive, so "DOCX" is not treated as a ZIP kind here.
    if (!zipKinds.contains(extension))
        return true;
    if (!bytes.startsWith("PK"))
        return false;
    // The closing record is 22 bytes and a comment of at most 65,535; it names the comment's
    // length, which must reach exactly the end of the file.
    constexpr qsizetype recordSize = 22;
    static const QByteArray signature("PK\x05\x06", 4);
    // Example: 1,000 bytes ending in a record with no comment. earliest is 0 and the scan starts
    // at 978, where it finds the signature. It reads length 0 from bytes 998–999, and 978 + 22 + 0
    // = 1,000, so the answer is true.
    const qsizetype earliest = std::max<qsizetype>(0, bytes.size() - recordSize - 0xFFFF);
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    // With fewer than 22 bytes the scan would start below zero, so the loop never runs and the
    // file counts as incomplete.
    for (qsizetype at = bytes.size() - recordSize; at >= earliest; --at) {
        if (QByteArrayView(bytes).sliced(at, signature.size()) != signature)
            continue;
        // The comment length is the record's last two bytes, little-endian. A match whose length
        // does not reach the end of the file is skipped, and the scan goes on further back.
        const qsizetype commentLength = byteAt(at + 20) | (byteAt(at + 21) << 8);
        if (at + recordSize + commentLength == bytes.size())
            return true;
    }
    return false;
}

QString WordProcessorBridge::writeTempFile(int itemId, const QString &fileName, const QByteArray &content) const
{
    PlatformSystem &system = m_platform.system();
    const QString folder = tempFolder();
    // The folder is created only when it is missing; failure stops before any file is written.
    if (!system.isDirectory(folder) && !system.makeDirectories(folder))
        throw AppError(QStringLiteral("Dosarul %1 nu a putut fi creat").arg(folder));

    const QString extension = copyExtension(fileName);
    // The program a copy is opened with is chosen by its extension, which the server names:
    // anything but a document (a script, a program, an HTML application) would run.
    if (!openableExtensions().contains(extension))
        throw AppError(QStringLiteral("Fișierele .%1 nu se deschid pentru editare; se deschid doar documente (%2)")
                           .arg(extension, openableExtensions().join(QStringLiteral(", "))));
    const auto pathAt = [&](qint64 ms) {
        return m_platform.joinPath(folder,
                                   QStringLiteral("contracte_edit_%1_%2.%3").arg(itemId).arg(ms).arg(extension));
    };
    // Every edit gets a copy of its own, also when two start within the same millisecond.
    qint64 ms = system.currentTimeMs();
    // Example: with ms = 5000 and contracte_edit_7_5000.docx present, the loop tries 5001 and
    // takes the first free name. The number in the name can therefore run ahead of the clock.
    while (system.isFile(pathAt(ms)))
        ++ms;
    QString path = pathAt(ms);
    system.writeFile(path, content);
    return path;
}

bool WordProcessorBridge::startOn(const std::optional<QString> &executable, const QString &path) const
{
    // No executable found, for instance one removed after the installed check, answers false, the
    // same as not installed.
    if (!executable)
        return false;
    if (!m_platform.system().startDetached({*executable, {path}}))
        throw AppError(QStringLiteral("Programul %1 nu a putut fi pornit").arg(*executable));
    return true;
}

bool WordProcessorBridge::openInWord(const QString &path) const
{
    if (!wordInstalled())
        return false;
    // Looked up again: the installation may have changed since the check.
    return startOn(firstExisting(m_platform.wordExecutables()), path);
}

bool WordProcessorBridge::openInLibreOffice(const QString &path) const
{
    if (!libreOfficeInstalled())
        return false;
    return startOn(firstExisting(m_platform.libreOfficeExecutables()), path);
}

qint64 WordProcessorBridge::lastModified(const QString &path) const
{
    return m_platform.system().modificationTime(path).value_or(0);
}

std::optional<QByteArray> WordProcessorBridge::readBytes(const QString &path) const
{
    return m_platform.system().readFile(path);
}

std::optional<CopySnapshot> WordProcessorBridge::snapshot(const QString &path) const
{
    PlatformSystem &system = m_platform.system();
    const std::optional<qint64> modified = system.modificationTime(path);
    std::optional<QByteArray> bytes = system.readFile(path);
    // Either read failing gives nullopt rather than a partial snapshot.
    if (!modified || !bytes)
        return std::nullopt;
    return CopySnapshot{*bytes, CopyFingerprint::of(*bytes, *modified)};
}

QString WordProcessorBridge::besideCopy(const QString &path, const QString &name)
{
    // The last separator of either kind counts. With no separator, lastIndexOf answers -1 and
    // left(0) is empty, which leaves just the name.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.left(separator + 1) + name;
}

QString WordProcessorBridge::copyName(const QString &path)
{
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

QString WordProcessorBridge::recordPath(const QString &path)
{
    // Example: ".../contracte_edit_7_5000.docx" has its record at
    // ".../.contracte_edit_7_5000.docx.json".
    return besideCopy(path, u'.' + copyName(path) + QStringLiteral(".json"));
}

bool WordProcessorBridge::heldByEditor(const QString &path) const
{
    const QString name = copyName(path);
    // For "contracte_edit_7_5000.docx" the candidates are ".~lock.contracte_edit_7_5000.docx#",
    // "~$contracte_edit_7_5000.docx" and "~$ntracte_edit_7_5000.docx"; any one present counts as
    // held.
    const QStringList ownerFiles{QStringLiteral(".~lock.%1#").arg(name), QStringLiteral("~$") + name,
                                 QStringLiteral("~$") + name.mid(2)};
    const PlatformSystem &system = m_platform.system();
    return std::any_of(ownerFiles.cbegin(), ownerFiles.cend(),
                       [&](const QString &owner) { return system.isFile(besideCopy(path, owner)); });
}

void WordProcessorBridge::cleanup(const QString &path) const
{
    // The record goes only with its copy: a copy that could not be deleted stays recoverable.
    if (m_platform.system().removeFile(path) || !m_platform.system().isFile(path))
        m_platform.system().removeFile(recordPath(path));
}

void WordProcessorBridge::writeRecord(const QString &path, const EditCopyRecord &record) const
{
    m_platform.system().writeFile(recordPath(path), record.toJson());
}

std::optional<EditCopyRecord> WordProcessorBridge::readRecord(const QString &path) const
{
    const std::optional<QByteArray> bytes = m_platform.system().readFile(recordPath(path));
    return bytes ? EditCopyRecord::fromJson(*bytes) : std::nullopt;
}

QStringList WordProcessorBridge::recordedCopies() const
{
    // The captured group is the copy's own file name, without the leading dot and the ".json".
    // Only names of writeTempFile's form with a 3- or 4-letter extension match.
    static const QRegularExpression recordName(QStringLiteral("^\\.(contracte_edit_\\d+_\\d+\\.[a-z]{3,4})\\.json$"));
    const PlatformSystem &system = m_platform.system();
    QStringList copies;
    for (const QString &name : system.fileNames(tempFolder())) {
        const QRegularExpressionMatch match = recordName.match(name);
        const QString copy = match.hasMatch() ? m_platform.joinPath(tempFolder(), match.captured(1)) : QString();
        // A record whose copy is gone, or whose extension is not openable, is skipped.
        if (!copy.isEmpty() && openableExtensions().contains(copyExtension(copy)) && system.isFile(copy))
            copies.append(copy);
    }
    copies.sort();
    return copies;
}

WordProcessorBridge &WordEditor::bridge()
{
    // Constructed on the first call and shared by every later WordEditor call; C++ initialises it
    // once even when first reached from several threads.
    static WordProcessorBridge bridge(PlatformPaths::host());
    return bridge;
}
