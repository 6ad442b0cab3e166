// scrivela-render's reading of a job: its command line, and the files it names (the record, the
// client, and the saved content or the attached modules), written to a .docx so that no font or
// PDF work slows the run. The first byte chooses: bit 7 set, the rest is the command line
// (arguments split at NUL); otherwise bits 0-1 pick the kind, bit 2 modules instead of content,
// bit 3 a client, and the rest holds the files' texts split at the byte 0x1E.
// A command line is refused with AppError or gives a job that names what it needs; a job either
// writes its .docx (and says so) or stops with AppError, never with anything else.
#include "fuzz_check.h"

#include "models/app_error.h"
#include "render/render_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

void checkCommandLine(const QByteArray &bytes)
{
    QStringList arguments{QStringLiteral("scrivela-render")};
    for (const QByteArray &argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    RenderJob job;
    try {
        job = RenderJob::fromArguments(arguments);
    } catch (const AppError &error) {
        FUZZ_CHECK(!error.text().isEmpty());
        return;
    }
    if (job.verifyPath)
        return;
    FUZZ_CHECK(job.p12Path.has_value() == job.passwordPath.has_value());
    if (job.signPdfPath) {
        FUZZ_CHECK(job.pdfPath && job.p12Path && !job.docxPath);
        return;
    }
    FUZZ_CHECK(job.kind == u"contract" || job.kind == u"pv" || job.kind == u"adresa");
    FUZZ_CHECK(job.contentPath.has_value() != job.modulesPath.has_value());
    FUZZ_CHECK(job.pdfPath || job.docxPath);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

void checkFiles(std::uint8_t choice, const QByteArray &bytes)
{
    static const QTemporaryDir folder(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                          ? QStringLiteral("/dev/shm/scrivela-fuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/scrivela-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid());
    static const QStringList kinds{QStringLiteral("contract"), QStringLiteral("pv"), QStringLiteral("adresa"),
                                   QStringLiteral("contract")};
    const QList<QByteArray> parts = bytes.split('\x1e');
    const QString record = folder.filePath(QStringLiteral("record.json"));
    const QString client = folder.filePath(QStringLiteral("client.json"));
    const QString content = folder.filePath(QStringLiteral("content.json"));
    const QString docx = folder.filePath(QStringLiteral("document.docx"));
    write(record, parts.value(0));
    write(content, parts.value(1));
    write(client, parts.value(2));
    QFile::remove(docx);

    QStringList arguments{QStringLiteral("scrivela-render"),
                          QStringLiteral("--kind"),
                          kinds.at(choice & 3),
                          QStringLiteral("--record"),
                          record,
                          (choice & 4) ? QStringLiteral("--modules") : QStringLiteral("--content"),
                          content,
                          QStringLiteral("--docx"),
                          docx};
    if (choice & 8)
        arguments << QStringLiteral("--client") << client;
    const RenderJob job = RenderJob::fromArguments(arguments);
    RenderOutcome outcome;
    try {
        outcome = job.run(nullptr);
    } catch (const AppError &error) {
        FUZZ_CHECK(!error.text().isEmpty());
        FUZZ_CHECK(!QFile::exists(docx));
        return;
    }
    FUZZ_CHECK(outcome.succeeded);
    FUZZ_CHECK(outcome.lines == QStringList{QStringLiteral("Word: ") + docx});
    QFile written(docx);
    FUZZ_CHECK(written.open(QIODevice::ReadOnly) && written.read(2) == "PK");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 0x80)
        checkCommandLine(rest);
    else
        checkFiles(data[0], rest);
    return 0;
}
