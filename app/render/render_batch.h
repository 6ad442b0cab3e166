#pragma once

#include "render/render_job.h"

#include <QList>
#include <QString>
#include <variant>

class RenderImageSupport;

// scrivela-render --batch JOBS.jsonl --out DIR: one document per line of the jobs file, each line
// a JSON object whose keys are the single run's option names and whose values are what those
// options take. Relative input files are the jobs file's folder's; relative output files land in
// DIR, and an output that would leave DIR is refused. The jobs run on every core; a job that
// fails is reported with its line number and the others go on.
namespace RenderBatch {

// One line of the jobs file: the job it describes, or why it describes none.
struct Line {
    int number = 0;
    std::variant<RenderJob, QString> job;
};

// `--batch` and `--out` from the command line; nothing when `--batch` is not among them. An
// AppError when they are not usable together.
struct Arguments {
    QString jobsPath;
    QString outFolder;
};
[[nodiscard]] std::optional<Arguments> fromArguments(const QStringList &arguments);

// Reads every line of the jobs file (blank lines skipped); an AppError when the file itself
// cannot be read or DIR is not a folder.
[[nodiscard]] QList<Line> read(const Arguments &arguments);

// Whether any job asks for a signature or a stamp image.
[[nodiscard]] bool hasImages(const QList<Line> &lines);

// Runs every readable job, all cores at once: the lines of the files written, in the jobs
// file's order, and a line "linia N: …" for each job that failed; succeeded only when all did.
[[nodiscard]] RenderOutcome run(const QList<Line> &lines, const RenderImageSupport *imageSupport,
                                QStringList &failures);

} // namespace RenderBatch
