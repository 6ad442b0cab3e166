#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class RenderImageSupport;

// What a run of scrivela-render answers: a line per file written or signature checked, and
// whether all went well (a signature that is not valid fails the run without being an error).
struct RenderOutcome {
    QStringList lines;
    bool succeeded = true;
};

// One run of scrivela-render: which document to read and which files to write, or which
// signed PDF to check.
struct RenderJob {
    QString kind;
    QString recordPath;
    std::optional<QString> clientPath;
    std::optional<QString> contentPath;
    std::optional<QString> modulesPath;
    std::optional<QString> semnaturaPath;
    std::optional<QString> stampilaPath;
    std::optional<QString> pdfPath;
    std::optional<QString> docxPath;
    // A PDF already written, to sign again (a countersignature) instead of rendering one.
    std::optional<QString> signPdfPath;
    // The PKCS#12 file whose key signs the PDF, and the file holding its password.
    std::optional<QString> p12Path;
    std::optional<QString> passwordPath;
    // Or the PKCS#11 module of the token whose key signs, and the file holding its PIN.
    std::optional<QString> pkcs11Path;
    std::optional<QString> pinPath;
    // The RFC 3161 time-stamp authority whose token dates the signature.
    std::optional<QString> tsaUrl;
    // A signed PDF whose signatures are checked instead of rendering anything, and the PEM
    // file of the roots trusted for it (the system's when absent).
    std::optional<QString> verifyPath;
    std::optional<QString> trustPath;

    // Reads the command line; an AppError with the reason when it is not usable.
    [[nodiscard]] static RenderJob fromArguments(const QStringList &arguments);
    [[nodiscard]] static QString usage();

    // A digital signature is asked for, with a file's key or a token's.
    [[nodiscard]] bool signs() const { return p12Path || pkcs11Path; }
    // A signature or a stamp is asked for: the run needs the image support.
    [[nodiscard]] bool hasImages() const;

    // Reads the inputs, renders the document and writes the outputs, answering one line per file
    // written; or checks a PDF's signatures, one line per signature. Any bad input is an
    // AppError that says which file and why. `imageSupport` decodes and composes the images,
    // when there are any.
    RenderOutcome run(const RenderImageSupport *imageSupport) const;
};
