/*
 * Turns a jobs file into RenderJob values and runs them in parallel. fromArguments recognises the
 * batch form, and read parses each non-blank line through readJob. readJob rebuilds a single-run
 * command line from the line's object, so RenderJob::fromArguments does the option checking; it
 * then anchors input paths at the jobs file's folder and output paths inside the output folder. A
 * line that fails here is kept as its error text, so run reports it in place. run hands out line
 * indexes to threads through one atomic counter and assembles the report afterwards in file order.
 */
#include "render/render_batch.h"

#include "models/app_error.h"
#include "models/json_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace RenderBatch {

namespace {

const QString kBatch = QStringLiteral("--batch");
const QString kOut = QStringLiteral("--out");

// An output name stays inside the output folder: relative, and no ".." anywhere in it.
bool staysInside(const QString &name)
{
    // Example: "sub/a.pdf" passes, while "", "/tmp/a.pdf", "~/a.pdf" and "sub/../../a.pdf" are
    // refused.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(u'~'))
        return false;
    const QStringList parts = QDir::fromNativeSeparators(name).split(u'/');
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) { return part == u".."; });
}

// The single run's command line that a line's object stands for.
QStringList commandLine(const QJsonObject &object)
{
    QStringList arguments{QStringLiteral("scrivela-render")};
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Numbers, booleans and nested values are refused rather than converted. Example: {"pdf":
        // "a.pdf"} becomes ["scrivela-render", "--pdf", "a.pdf"].
        if (!it.value().isString())
            throw AppError(QStringLiteral("valoarea cheii „%1” trebuie să fie un text").arg(it.key()));
        arguments << QStringLiteral("--") + it.key() << it.value().toString();
    }
    return arguments;
}

RenderJob readJob(const QByteArray &text, const QDir &jobsFolder, const QDir &outFolder)
{
    JsonReader::Error error;
    const std::optional<QJsonDocument> document = JsonReader::read(text, error);
    if (!document)
        throw AppError(QStringLiteral("JSON nevalid: %1 (la octetul %2)").arg(error.reason).arg(error.offset));
    if (!document->isObject())
        throw AppError(QStringLiteral("fiecare linie trebuie să fie un obiect JSON"));
    const QJsonObject object = document->object();
    // A line may not name its own jobs file or output folder; those come only from the outer
    // command line.
    if (object.contains(QStringLiteral("batch")) || object.contains(QStringLiteral("out")))
        throw AppError(QStringLiteral("--batch și --out nu se dau într-o linie"));
    RenderJob job = RenderJob::fromArguments(commandLine(object));

    for (std::optional<QString> *output : {&job.pdfPath, &job.docxPath}) {
        if (!*output)
            continue;
        // The name is checked before it is joined to the folder, so the test sees it as the line
        // wrote it; "sub/a.pdf" then becomes DIR/sub/a.pdf.
        if (!staysInside(**output))
            throw AppError(QStringLiteral("fișierul de ieșire „%1” trebuie să rămână în dosarul %2: dați un nume "
                                          "relativ, fără „..”")
                               .arg(**output, outFolder.path()));
        **output = outFolder.filePath(**output);
    }
    // QDir::absoluteFilePath keeps an absolute path unchanged and anchors a relative one at the
    // jobs file's folder, not the current directory.
    const auto input = [&jobsFolder](QString &path) { path = jobsFolder.absoluteFilePath(path); };
    input(job.recordPath);
    for (std::optional<QString> *path :
         {&job.clientPath, &job.contentPath, &job.modulesPath, &job.semnaturaPath, &job.stampilaPath, &job.signPdfPath,
          &job.p12Path, &job.passwordPath, &job.verifyPath, &job.trustPath}) {
        if (*path)
            input(**path);
    }
    return job;
}

} // namespace

std::optional<Arguments> fromArguments(const QStringList &arguments)
{
    // indexOf answers -1 for a missing option; when neither option is present this is an ordinary
    // single run.
    const qsizetype batch = arguments.indexOf(kBatch);
    const qsizetype out = arguments.indexOf(kOut);
    if (batch < 0 && out < 0)
        return std::nullopt;
    if (batch < 0)
        throw AppError(QStringLiteral("--out se dă împreună cu --batch"));
    if (out < 0)
        throw AppError(QStringLiteral("--batch cere --out DOSAR"));
    // The program's name, then the two options with their values, and nothing else: every
    // other option belongs in the jobs file's lines.
    if (arguments.size() != 5 || batch + 1 >= arguments.size() || out + 1 >= arguments.size() ||
        arguments.at(batch + 1).startsWith(QStringLiteral("--")) ||
        arguments.at(out + 1).startsWith(QStringLiteral("--")))
        throw AppError(
            QStringLiteral("--batch se dă doar cu --out: scrivela-render --batch LUCRARI.jsonl --out DOSAR"));
    // Example: ["scrivela-render", "--out", "dir", "--batch", "jobs.jsonl"] gives jobsPath
    // "jobs.jsonl" and outFolder "dir", whichever order the two options come in.
    return Arguments{arguments.at(batch + 1), arguments.at(out + 1)};
}

QList<Line> read(const Arguments &arguments)
{
    // The output folder is checked before any line is read, so a missing folder fails the whole
    // batch rather than each job.
    const QFileInfo outFolder(arguments.outFolder);
    if (!outFolder.isDir())
        throw AppError(QStringLiteral("dosarul de ieșire %1 nu există").arg(arguments.outFolder));
    QFile file(arguments.jobsPath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("fișierul %1 nu poate fi citit: %2").arg(arguments.jobsPath, file.errorString()));
    const QDir jobsFolder = QFileInfo(arguments.jobsPath).absoluteDir();
    const QDir out(outFolder.absoluteFilePath());
    QList<Line> lines;
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine().trimmed();
        // Blank lines are counted too, so each number is the line's position in the file.
        ++number;
        if (text.isEmpty())
            continue;
        try {
            lines.append({number, readJob(text, jobsFolder, out)});
        } catch (const AppError &error) {
            // A bad line is kept as its error text instead of stopping the read; run reports it
            // under this number.
            lines.append({number, error.text()});
        }
    }
    return lines;
}

bool hasImages(const QList<Line> &lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const Line &line) {
        const RenderJob *job = std::get_if<RenderJob>(&line.job);
        return job && job->hasImages();
    });
}

RenderOutcome run(const QList<Line> &lines, const RenderImageSupport *imageSupport, QStringList &failures)
{
    // Each job's answer in its own slot, so that the report keeps the file's order whichever
    // core finished first.
    std::vector<std::variant<RenderOutcome, QString>> results(std::size_t(lines.size()));
    // Each next++ hands one index to one thread only, so every slot in results has a single writer
    // and needs no lock.
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        for (qsizetype at = next++; at < lines.size(); at = next++) {
            const Line &line = lines.at(at);
            if (const QString *error = std::get_if<QString>(&line.job)) {
                results[std::size_t(at)] = *error;
                continue;
            }
            try {
                results[std::size_t(at)] = std::get<RenderJob>(line.job).run(imageSupport);
            } catch (const AppError &error) {
                results[std::size_t(at)] = error.text();
            }
        }
    };
    // hardware_concurrency may answer 0, which the clamp raises to 1, and there are never more
    // workers than lines. Example: 8 cores and 3 lines give 3 workers, the calling thread plus two
    // started here.
    const qsizetype workers =
        std::clamp<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 1, std::max<qsizetype>(lines.size(), 1));
    std::vector<std::thread> threads;
    for (qsizetype i = 1; i < workers; ++i)
        threads.emplace_back(work);
    // The calling thread works as well, and every thread is joined before results are read.
    work();
    for (std::thread &thread : threads)
        thread.join();

    RenderOutcome outcome;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QString prefix = QStringLiteral("linia %1: ").arg(lines.at(at).number);
        if (const QString *error = std::get_if<QString>(&results[std::size_t(at)])) {
            failures << prefix + *error;
            outcome.succeeded = false;
            continue;
        }
        const RenderOutcome &done = std::get<RenderOutcome>(results[std::size_t(at)]);
        for (const QString &written : done.lines)
            outcome.lines << prefix + written;
        // A job that ran without succeeding still reports the files it wrote, and also adds a
        // failure.
        if (!done.succeeded) {
            failures << prefix + QStringLiteral("documentul nu a fost verificat cu succes");
            outcome.succeeded = false;
        }
    }
    return outcome;
}

} // namespace RenderBatch
