// scrivela-render: renders contracts, PVs and letters to PDF and Word files with the
// application's own document engine, without a window.

#include "models/app_error.h"
#include "render/image_support.h"
#include "render/render_batch.h"
#include "render/render_job.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <memory>
#include <optional>

#ifdef __GLIBC__
#include <cstdint>
#include <limits>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A long document is laid out, drawn and compressed in memory: tens of megabytes, most of them
// written once. Each first touch of a page makes the kernel fault it in, and on a virtual
// machine a fault costs microseconds: by default a 200-page contract takes more than ten
// thousand of them. So freed blocks stay with the process for the next page (none gets a mapping
// of its own, nothing is handed back), and the heap grows once by a large step that the kernel
// may back with transparent huge pages, one fault per 2 MiB, where it offers them on request.
void prepareHeapForLargeDocuments()
{
    constexpr int largestPooledBlock = 32 * 1024 * 1024; // glibc's ceiling for this setting
    constexpr int growthStep = 64 * 1024 * 1024;
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, largestPooledBlock);
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    ::mallopt(M_TOP_PAD, growthStep);
    auto *const before = static_cast<char *>(::sbrk(0));
    // A block larger than the heap's free top makes it grow now, by the step; untouched, the
    // step costs nothing but address space. (Through a volatile pointer: the compiler would
    // drop a malloc that is freed at once.)
    void *volatile block = ::malloc(1024 * 1024);
    ::free(block);
    auto *const after = static_cast<char *>(::sbrk(0));
    const std::uintptr_t misalignment = reinterpret_cast<std::uintptr_t>(before) % hugePage;
    char *const from = before + (misalignment == 0 ? 0 : hugePage - misalignment);
    if (after > from)
        ::madvise(from, std::size_t(after - from), MADV_HUGEPAGE);
}

} // namespace
#endif

namespace {

// The program's own file, where the image module is looked for.
QString programPath(const char *argv0)
{
#ifdef Q_OS_LINUX
    if (QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); !self.isEmpty())
        return self;
#endif
    return QFile::decodeName(argv0);
}

// Images need Qt Gui's application object, made before anything is rendered; text alone runs
// without one.
std::unique_ptr<QCoreApplication> applicationFor(bool hasImages, const char *argv0,
                                                 std::optional<RenderImageSupport> &imageSupport, int &argc,
                                                 char **argv)
{
    if (!hasImages)
        return nullptr;
    imageSupport = RenderImageSupport::load(programPath(argv0));
    return imageSupport->createApplication(argc, argv);
}

// --batch: every line's job is read first, since whether any has images decides the application
// object; a failing job is reported and the others go on.
int runBatch(const RenderBatch::Arguments &batch, int &argc, char **argv, QTextStream &out, QTextStream &err)
{
    try {
        const QList<RenderBatch::Line> lines = RenderBatch::read(batch);
        std::optional<RenderImageSupport> imageSupport;
        const std::unique_ptr<QCoreApplication> app =
            applicationFor(RenderBatch::hasImages(lines), argv[0], imageSupport, argc, argv);
        QStringList failures;
        const RenderOutcome outcome = RenderBatch::run(lines, imageSupport ? &*imageSupport : nullptr, failures);
        for (const QString &line : outcome.lines)
            out << line << '\n';
        out.flush();
        for (const QString &failure : failures)
            err << "scrivela-render: " << failure << '\n';
        out << QStringLiteral("Lucrări reușite: %1 din %2").arg(lines.size() - failures.size()).arg(lines.size())
            << '\n';
        return outcome.succeeded ? 0 : 1;
    } catch (const AppError &error) {
        err << "scrivela-render: " << error.text() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    prepareHeapForLargeDocuments();
#endif
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The command line is read before the application object exists: whether the document has
    // images decides which one it is.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (arguments.contains(QStringLiteral("--help"))) {
        out << RenderJob::usage();
        return 0;
    }
    std::optional<RenderBatch::Arguments> batch;
    try {
        batch = RenderBatch::fromArguments(arguments);
    } catch (const AppError &error) {
        err << "scrivela-render: " << error.text() << "\n\n" << RenderJob::usage();
        return 2;
    }
    if (batch)
        return runBatch(*batch, argc, argv, out, err);
    RenderJob job;
    try {
        job = RenderJob::fromArguments(arguments);
    } catch (const AppError &error) {
        err << "scrivela-render: " << error.text() << "\n\n" << RenderJob::usage();
        return 2;
    }
    try {
        // Text alone needs no application object (files, JSON and the PDF writer work without
        // one); images need Qt Gui's.
        std::optional<RenderImageSupport> imageSupport;
        const std::unique_ptr<QCoreApplication> app =
            applicationFor(job.hasImages(), argv[0], imageSupport, argc, argv);
        const RenderOutcome outcome = job.run(imageSupport ? &*imageSupport : nullptr);
        for (const QString &line : outcome.lines)
            out << line << '\n';
        return outcome.succeeded ? 0 : 1;
    } catch (const AppError &error) {
        err << "scrivela-render: " << error.text() << '\n';
        return 1;
    }
}
