/*
 * Turns a command line into one of three runs: checking the signatures of an existing PDF, signing
 * an existing PDF again, or rendering a contract, pv or adresa record to PDF, Word or both.
 * fromArguments rejects every bad mix of options, so run can dereference the optionals each mode
 * needs without checking them again. run opens the signing key first, then reads the record, the
 * client, the content or modules and any images, and writes each output through a save file. Every
 * bad input surfaces as an AppError that names the file. A signature check never throws for an
 * invalid signature; it only clears the outcome's success flag.
 */
#include "render/render_job.h"

#include "document/document_source.h"
#include "document/docx_generator.h"
#include "document/pdf_renderer.h"
#include "models/json_fields.h"
#include "models/json_reader.h"
#include "render/image_support.h"
#include "signing/cms_signature.h"
#include "signing/pdf_signer.h"
#include "signing/pdf_verifier.h"
#include "signing/signing_key.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {

// The only kinds fromArguments accepts. readSource maps contract and pv to their record types and
// treats anything else as an Adresa, so a new kind must be added both here and there.
const QStringList kKinds{QStringLiteral("contract"), QStringLiteral("pv"), QStringLiteral("adresa")};

// Shared by every reader, so a missing or unreadable input fails with its path and the system's
// reason instead of reading as empty content.
void openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("fișierul %1 nu poate fi citit: %2").arg(file.fileName(), file.errorString()));
}

// Reads the whole file in one go. It serves images, keys, secrets and PDFs, none of which is
// parsed here.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    openForReading(file);
    return file.readAll();
}

QJsonDocument readJson(const QString &path)
{
    QFile file(path);
    openForReading(file);
    // A file is parsed where the system maps it rather than from a copy: a long content file
    // would otherwise cost as many fresh pages again as its own size. A pipe or a device is read.
    const qint64 size = file.size();
    // A size of 0 or a failed map() both leave mapped null, and the file is then read with readAll
    // instead.
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    // fromRawData does not copy, so text points into the mapping, which stays valid only while
    // file is open, that is, until this function returns.
    const QByteArray text =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)) : file.readAll();
    JsonReader::Error error;
    std::optional<QJsonDocument> document = JsonReader::read(text, error);
    // JsonReader reports a byte offset, and the message passes it on so the spot can be found in a
    // long file.
    if (!document)
        throw AppError(QStringLiteral("fișierul %1 nu conține JSON valid: %2 (la octetul %3)")
                           .arg(path, error.reason)
                           .arg(error.offset));
    return *std::move(document);
}

// A record or a client must be a single JSON object. An array or a scalar is refused here, before
// any field is read.
QJsonObject readObject(const QString &path)
{
    const QJsonDocument document = readJson(path);
    if (!document.isObject())
        throw AppError(QStringLiteral("fișierul %1 trebuie să conțină un obiect JSON").arg(path));
    return document.object();
}

// A list as the backend's `data` carries it; the whole answer (with `data`) is accepted too.
QJsonArray readList(const QString &path)
{
    const QJsonDocument document = readJson(path);
    if (document.isArray())
        return document.array();
    // Example: {"data": [...]} yields the inner array, while {"data": {}} or an object with no
    // data key falls through to the error.
    if (document.isObject() && document.object().value(QStringLiteral("data")).isArray())
        return document.object().value(QStringLiteral("data")).toArray();
    throw AppError(QStringLiteral("fișierul %1 trebuie să conțină o listă JSON").arg(path));
}

template<typename Record>
Record readRecord(const QString &path)
{
    // A field error from a record's fromJson is rethrown with the path in front, so the message
    // tells whether the record file or the client file was wrong.
    try {
        return Record::fromJson(readObject(path));
    } catch (const RecordError &error) {
        throw AppError(QStringLiteral("fișierul %1: %2").arg(path, error.text()));
    }
}

DocumentSource readSource(const RenderJob &job)
{
    // The client is read only when --client was given, and it is read before the record.
    const std::optional<Client> client =
        job.clientPath ? std::optional<Client>(readRecord<Client>(*job.clientPath)) : std::nullopt;
    if (job.kind == u"contract")
        return {readRecord<Contract>(job.recordPath), client};
    if (job.kind == u"pv")
        return {readRecord<ProcesVerbal>(job.recordPath), client};
    // fromArguments has already limited kind to the three values in kKinds, so this branch is
    // reached only for adresa.
    return {readRecord<Adresa>(job.recordPath), client};
}

QByteArray readImage(const std::optional<QString> &path, const RenderImageSupport *support)
{
    // An image that was not asked for yields empty bytes, not an error.
    if (!path)
        return {};
    QByteArray bytes = readWhole(*path);
    // Without image support, every given image is refused. A run with --semnatura or --stampila
    // then fails and names the file instead of dropping the image.
    if (!support || !support->isImage(bytes))
        throw AppError(QStringLiteral("fișierul %1 nu este o imagine care poate fi citită").arg(*path));
    return bytes;
}

void writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit therefore leaves any file already at path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("fișierul %1 nu poate fi scris: %2").arg(path, file.errorString()));
}

// The key is opened before anything is rendered or written: a wrong password leaves no file.
std::optional<SigningKey> readSigningKey(const RenderJob &job)
{
    // With no key option, nothing is read, and run neither signs nor names a signer.
    if (!job.signs())
        return std::nullopt;
    // fromArguments guarantees the pairing: with --sign-p12 the password file is set, and
    // otherwise --sign-pkcs11 comes with its PIN file.
    QByteArray secret = readWhole(job.p12Path ? *job.passwordPath : *job.pinPath);
    // The file's last line break is the editor's, not the password's.
    if (secret.endsWith('\n'))
        secret.chop(secret.endsWith("\r\n") ? 2 : 1);
    // The token branch comes first, and validation has ruled out both key options being set at
    // once.
    if (job.pkcs11Path)
        return SigningKey::fromToken(*job.pkcs11Path, secret);
    return SigningKey::fromPkcs12(readWhole(*job.p12Path), secret);
}

QString signatureLine(qsizetype number, const SignatureCheck &check)
{
    // Builds one line per checked signature from the signer, the signing time, the time-stamp
    // level, the byte coverage and the certificate trust, with the verdict taken from
    // check.valid(). An empty alteredBecause or untrustedBecause means no problem was found;
    // otherwise its text replaces the positive phrase.
    const QString signer = check.signer.isEmpty() ? QStringLiteral("semnatar necunoscut") : check.signer;
    QString time =
        check.signedAt
            ? QStringLiteral("semnată la %1").arg(check.signedAt->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss t")))
            : QStringLiteral("fără oră de semnare");
    // The PAdES level named depends only on whether timeStamped is set: B-T with a time stamp, B-B
    // without one.
    time += check.timeStamped ? QStringLiteral(", marcă temporală %1 (PAdES B-T)")
                                    .arg(check.timeStamped->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss t")))
                              : QStringLiteral(", fără marcă temporală (PAdES B-B)");
    QString bytes = check.alteredBecause;
    // When the signature covers only a prefix, the line gives coveredBytes and describes the rest
    // as added after signing.
    if (bytes.isEmpty())
        bytes =
            check.coversWholeFile
                ? QStringLiteral("octeții semnați sunt intacți (tot fișierul)")
                : QStringLiteral("octeții semnați sunt intacți (primii %1 octeți; restul a fost adăugat după semnare)")
                      .arg(check.coveredBytes);
    const QString certificate = check.untrustedBecause.isEmpty()
                                    ? QStringLiteral("certificatul duce la o autoritate de încredere")
                                    : check.untrustedBecause;
    // Example: number 2 with an empty signer gives "Semnătura 2: semnatar necunoscut, ..."
    // followed by the time, the verdict, the bytes and the certificate.
    return QStringLiteral("Semnătura %1: %2, %3 — %4: %5; %6")
        .arg(QString::number(number), signer, time,
             check.valid() ? QStringLiteral("VALIDĂ") : QStringLiteral("NEVALIDĂ"), bytes, certificate);
}

RenderOutcome verifySignatures(const QString &path, const std::optional<QString> &trustPath)
{
    // A --trust file replaces the system roots entirely rather than adding to them.
    const TrustedRoots roots = trustPath ? TrustedRoots::fromFile(*trustPath) : TrustedRoots::system();
    const QList<SignatureCheck> checks = PdfVerifier::verify(readWhole(path), roots);
    // A PDF with no signatures is an unsuccessful outcome, not an error, so the run reports it and
    // fails without throwing.
    if (checks.isEmpty())
        return {{QStringLiteral("Fișierul %1 nu are semnături digitale").arg(path)}, false};
    RenderOutcome outcome;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        outcome.lines << signatureLine(i + 1, checks[i]);
        // succeeded starts true and turns false at the first invalid signature, but the loop still
        // lists every signature.
        outcome.succeeded = outcome.succeeded && checks[i].valid();
    }
    return outcome;
}

} // namespace

QString RenderJob::usage()
{
    // The help text is one string with embedded line breaks and is returned as is.
    return QStringLiteral(
        "Folosire: scrivela-render --kind contract|pv|adresa --record RECORD.json [--client CLIENT.json]\n"
        "          (--content CONTENT.json | --modules MODULES.json)\n"
        "          [--semnatura IMAGINE] [--stampila IMAGINE] [--pdf IESIRE.pdf] [--docx IESIRE.docx]\n"
        "          [--sign-p12 CERTIFICAT.p12 --sign-pass-file PAROLA.txt | --sign-pkcs11 MODUL.so --sign-pin-file "
        "PIN.txt]\n          [--tsa URL]\n"
        "       scrivela-render --sign-pdf INTRARE.pdf --pdf IESIRE.pdf --sign-p12 CERTIFICAT.p12 --sign-pass-file "
        "PAROLA.txt\n"
        "       scrivela-render --verify FISIER.pdf [--trust AUTORITATI.pem]\n"
        "       scrivela-render --batch LUCRARI.jsonl --out DOSAR\n"
        "\n"
        "RECORD.json   contractul, procesul verbal sau adresa, ca obiect JSON\n"
        "CLIENT.json   clientul documentului, ca obiect JSON\n"
        "CONTENT.json  conținutul salvat: secțiunile, apoi intrarea _semnatari\n"
        "MODULES.json  modulele atașate, din care se compune conținutul cu câmpurile completate\n"
        "Imaginile se aplică după cum spun opțiunile conținutului sau, cu --modules, aplica_semnatura.\n"
        "--sign-p12     semnează digital PDF-ul (PAdES) cu cheia din fișierul PKCS#12; parola se citește\n"
        "               din fișierul --sign-pass-file\n"
        "--sign-pkcs11  semnează cu cheia de pe tokenul pe care îl vede modulul PKCS#11 dat; cheia nu iese de\n"
        "               pe token; PIN-ul se citește din fișierul --sign-pin-file\n"
        "--tsa          marchează temporal semnătura (RFC 3161) la autoritatea de la adresa dată\n"
        "--sign-pdf     semnează din nou un PDF existent (contrasemnătură), ca actualizare incrementală\n"
        "--verify       verifică semnăturile digitale ale PDF-ului: semnatarul, ora, dacă octeții semnați\n"
        "               sunt intacți și dacă certificatul duce la o autoritate de încredere; codul de ieșire\n"
        "               este 0 numai când toate semnăturile sunt valide\n"
        "--trust        autoritățile de încredere pentru --verify (certificate PEM), în locul celor ale\n"
        "               sistemului\n"
        "--batch        câte un document pe linie: un obiect JSON cu numele opțiunilor de mai sus drept chei\n"
        "               (\"kind\", \"record\", \"modules\", \"pdf\", ...); intrările relative sunt ale dosarului\n"
        "               fișierului, ieșirile relative ajung în DOSAR; lucrările rulează pe toate nucleele, o\n"
        "               linie eșuată este raportată cu numărul ei, iar codul de ieșire este 0 numai când toate\n"
        "               au reușit\n");
}

RenderJob RenderJob::fromArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Every option takes a value. The lambda registers each option and returns it so that isSet
    // and value can be queried after parsing.
    const auto valueOption = [&parser](const char *name) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("fișier"));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption kind = valueOption("kind");
    const QCommandLineOption record = valueOption("record");
    const QCommandLineOption client = valueOption("client");
    const QCommandLineOption content = valueOption("content");
    const QCommandLineOption modules = valueOption("modules");
    const QCommandLineOption semnatura = valueOption("semnatura");
    const QCommandLineOption stampila = valueOption("stampila");
    const QCommandLineOption pdf = valueOption("pdf");
    const QCommandLineOption docx = valueOption("docx");
    const QCommandLineOption signPdf = valueOption("sign-pdf");
    const QCommandLineOption p12 = valueOption("sign-p12");
    const QCommandLineOption password = valueOption("sign-pass-file");
    const QCommandLineOption pkcs11 = valueOption("sign-pkcs11");
    const QCommandLineOption pin = valueOption("sign-pin-file");
    const QCommandLineOption tsa = valueOption("tsa");
    const QCommandLineOption verify = valueOption("verify");
    const QCommandLineOption trust = valueOption("trust");
    // An unknown option or a missing value makes parse fail, and the parser's own text becomes the
    // AppError.
    if (!parser.parse(arguments))
        throw AppError(parser.errorText());
    // Stray words are refused rather than ignored, and the message names the first one.
    if (!parser.positionalArguments().isEmpty())
        throw AppError(QStringLiteral("argument neașteptat: %1").arg(parser.positionalArguments().constFirst()));

    const auto optional = [&parser](const QCommandLineOption &option) {
        // An option that was not given becomes nullopt, which keeps it apart from an option given
        // with an empty value.
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    // kind and recordPath stay plain strings, empty when not given, so their presence is checked
    // through the parser further down.
    RenderJob job{
        .kind = parser.value(kind),
        .recordPath = parser.value(record),
        .clientPath = optional(client),
        .contentPath = optional(content),
        .modulesPath = optional(modules),
        .semnaturaPath = optional(semnatura),
        .stampilaPath = optional(stampila),
        .pdfPath = optional(pdf),
        .docxPath = optional(docx),
        .signPdfPath = optional(signPdf),
        .p12Path = optional(p12),
        .passwordPath = optional(password),
        .pkcs11Path = optional(pkcs11),
        .pinPath = optional(pin),
        .tsaUrl = optional(tsa),
        .verifyPath = optional(verify),
        .trustPath = optional(trust),
    };
    if (job.trustPath && !job.verifyPath)
        throw AppError(QStringLiteral("--trust se dă împreună cu --verify"));
    if (job.verifyPath) {
        // optionNames lists the options as typed, so any other option refuses the verify mode; for
        // example, --verify a.pdf --pdf b.pdf fails here.
        const QStringList given = parser.optionNames();
        if (std::any_of(given.begin(), given.end(),
                        [](const QString &name) { return name != u"verify" && name != u"trust"; }))
            throw AppError(QStringLiteral("--verify verifică un PDF existent: nu se dă decât cu --trust"));
        return job;
    }
    // Each key needs its secret file, and only one key may be given. The order of these checks
    // decides which message is shown first.
    if (job.p12Path.has_value() != job.passwordPath.has_value())
        throw AppError(QStringLiteral("--sign-p12 și --sign-pass-file se dau împreună"));
    if (job.pkcs11Path.has_value() != job.pinPath.has_value())
        throw AppError(QStringLiteral("--sign-pkcs11 și --sign-pin-file se dau împreună"));
    if (job.p12Path && job.pkcs11Path)
        throw AppError(QStringLiteral("dați o singură cheie: --sign-p12 sau --sign-pkcs11"));
    if (job.tsaUrl && !job.signs())
        throw AppError(QStringLiteral("--tsa marchează temporal o semnătură: lipsește --sign-p12 sau --sign-pkcs11"));
    // Countersigning needs an output and a key but no document. It returns before the render
    // checks, so --record and --content or --modules are not required.
    if (job.signPdfPath) {
        if (!job.pdfPath || !job.signs())
            throw AppError(QStringLiteral("--sign-pdf cere --pdf și --sign-p12 sau --sign-pkcs11"));
        if (parser.isSet(kind) || job.docxPath)
            throw AppError(QStringLiteral("--sign-pdf semnează un PDF existent: fără --kind și --docx"));
        return job;
    }
    // From here on the job renders a document, and a signature is only ever applied to its PDF.
    if (job.signs() && !job.pdfPath)
        throw AppError(QStringLiteral("--sign-p12 și --sign-pkcs11 semnează PDF-ul: lipsește --pdf"));
    if (!parser.isSet(kind))
        throw AppError(QStringLiteral("lipsește --kind"));
    if (!kKinds.contains(job.kind))
        throw AppError(
            QStringLiteral("tip de document necunoscut: %1 (se acceptă contract, pv, adresa)").arg(job.kind));
    if (!parser.isSet(record))
        throw AppError(QStringLiteral("lipsește --record"));
    // Exactly one content source is allowed: giving both, or neither, fails.
    if (job.contentPath.has_value() == job.modulesPath.has_value())
        throw AppError(QStringLiteral("dați exact una dintre opțiunile --content și --modules"));
    if (!job.pdfPath && !job.docxPath)
        throw AppError(QStringLiteral("nu este cerut niciun fișier de ieșire (--pdf sau --docx)"));
    return job;
}

bool RenderJob::hasImages() const
{
    // True when either image path was given, whatever the content's own options say.
    return semnaturaPath || stampilaPath;
}

RenderOutcome RenderJob::run(const RenderImageSupport *imageSupport) const
{
    // The modes are tried in the same order fromArguments validated them: verify, then
    // countersign, then render.
    if (verifyPath)
        return verifySignatures(*verifyPath, trustPath);
    // For a countersign run, signs() is true, so key is set and the dereferences below hold.
    const std::optional<SigningKey> key = readSigningKey(*this);
    if (signPdfPath) {
        // The other party's signature shows nowhere of ours: the field is invisible.
        writeWhole(*pdfPath, PdfSigner::sign(readWhole(*signPdfPath), *key, std::nullopt, tsaUrl.value_or(QString())));
        return {{QStringLiteral("PDF semnat: %1 (semnat de %2)").arg(*pdfPath, key->signerName())}};
    }
    const DocumentSource source = readSource(*this);
    // Saved content is taken as a preview takes it: an empty list means nothing was saved.
    const ContentLoad load = contentPath ? source.loadContent(readList(*contentPath), {})
                                         : source.loadContent(std::nullopt, readList(*modulesPath));
    // Images are read and checked before any output is written, so a bad image also leaves no
    // file.
    const SignatureImages images{readImage(semnaturaPath, imageSupport), readImage(stampilaPath, imageSupport)};

    QStringList written;
    if (pdfPath) {
        // Fonts are loaded only for the PDF, so a run that writes only Word does not need them.
        const DocumentFonts fonts = DocumentFonts::load();
        if (!fonts.isLoaded())
            throw AppError(QStringLiteral("fonturile Roboto ale aplicației nu pot fi încărcate"));
        // Without image support no signature area is composed. readImage has already refused any
        // given image in that case.
        const RasterImage signatureArea =
            imageSupport ? imageSupport->signatureArea(images, load.content.semnatari) : RasterImage();
        const PdfRenderer::Result pdf = PdfRenderer::render(source, load.content, signatureArea, fonts);
        // Signing happens in memory and the file is written once, so a signing failure leaves no
        // PDF behind.
        writeWhole(*pdfPath,
                   key ? PdfSigner::sign(pdf.bytes, *key, pdf.signaturePlace, tsaUrl.value_or(QString())) : pdf.bytes);
        // Example: pageCount 1 gives "1 pagină", and pageCount 3 gives "3 pagini".
        const QString pages =
            pdf.pageCount == 1 ? QStringLiteral("1 pagină") : QStringLiteral("%1 pagini").arg(pdf.pageCount);
        written << (key ? QStringLiteral("PDF: %1 (%2, semnat de %3)").arg(*pdfPath, pages, key->signerName())
                        : QStringLiteral("PDF: %1 (%2)").arg(*pdfPath, pages));
    }
    if (docxPath) {
        // The Word file takes only the loaded sections plus the source's client name, date and
        // number; it gets no images and no digital signature.
        writeWhole(*docxPath, DocxGenerator::genereaza(source.wordClientName(), source.headingDate(),
                                                       load.content.sections, source.number()));
        written << QStringLiteral("Word: %1").arg(*docxPath);
    }
    // succeeded keeps its default of true, because a render that fails throws instead.
    return {written};
}
