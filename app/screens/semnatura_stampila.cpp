/*
 * Backs the signature-and-stamp dialog: it keeps both images as bytes, fetches them when the
 * dialog opens, and uploads or deletes each one through ContracteService. Each Q_INVOKABLE method
 * starts a coroutine and returns at once. After every await, the coroutine checks a QPointer guard
 * and stops without touching state if the object is gone. Only a successful server answer changes
 * the bytes and emits imaginiChanged. loading goes from true to false once, when the first fetch
 * ends.
 */
#include "screens/semnatura_stampila.h"

#include "models/app_error.h"
#include "services/contracte_service.h"

#include <QPointer>

namespace {

using Screen = QPointer<SemnaturaStampilaState>;

struct Texts {
    QString label;
    QString saved;
    QString deleted;
};

Texts textsOf(SemnaturaStampilaState::Imagine imagine)
{
    // Semnatura gets the signature texts; every other value gets the stamp texts.
    if (imagine == SemnaturaStampilaState::Semnatura)
        return {QStringLiteral("Semnătură"), QStringLiteral("Semnătură salvată"), QStringLiteral("Semnătură ștearsă")};
    return {QStringLiteral("Ștampilă"), QStringLiteral("Ștampilă salvată"), QStringLiteral("Ștampilă ștearsă")};
}

// The file types offered by the picker when an image is chosen.
const QStringList imageExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};

QUrl dataUrl(const QByteArray &bytes)
{
    // Empty bytes give an empty QUrl, which means "no image" for the QML side.
    if (bytes.isEmpty())
        return {};
    // For example, the bytes "ab" give "data:application/octet-stream;base64,YWI=".
    return QUrl(QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(bytes.toBase64()));
}

// Both fetches start before either is awaited, so they run side by side.
QCoro::Task<std::optional<QByteArray>> fetch(SemnaturaStampilaState::Imagine imagine)
{
    return imagine == SemnaturaStampilaState::Semnatura ? ContracteService::getSemnatura()
                                                        : ContracteService::getStampila();
}

// A conditional expression inside co_await loses its temporary with g++ 12; the choice of
// request is made here instead.
QCoro::Task<Envelope> upload(SemnaturaStampilaState::Imagine imagine, const QByteArray &bytes)
{
    return imagine == SemnaturaStampilaState::Semnatura ? ContracteService::uploadSemnatura(bytes)
                                                        : ContracteService::uploadStampila(bytes);
}

QCoro::Task<Envelope> remove(SemnaturaStampilaState::Imagine imagine)
{
    return imagine == SemnaturaStampilaState::Semnatura ? ContracteService::deleteSemnatura()
                                                        : ContracteService::deleteStampila();
}

} // namespace

SemnaturaStampilaState::SemnaturaStampilaState(Ports ports, QObject *parent) : QObject(parent), m_ports(ports) {}

QUrl SemnaturaStampilaState::semnaturaUrl() const
{
    return dataUrl(m_semnatura);
}

QUrl SemnaturaStampilaState::stampilaUrl() const
{
    return dataUrl(m_stampila);
}

void SemnaturaStampilaState::incarca()
{
    citesteImaginile();
}

QCoro::Task<> SemnaturaStampilaState::citesteImaginile()
{
    // Records whether the object still exists across the awaits below.
    Screen guard(this);
    auto semnatura = fetch(Semnatura);
    auto stampila = fetch(Stampila);
    std::optional<QByteArray> s;
    std::optional<QByteArray> t;
    try {
        s = co_await std::move(semnatura);
        t = co_await std::move(stampila);
    } catch (const AppError &) {
        // A failed fetch shows both tiles without an image.
        s.reset();
        t.reset();
    }
    if (!guard)
        co_return;
    // A fetch that answers nothing gives empty bytes, so areSemnatura or areStampila becomes
    // false.
    m_semnatura = s.value_or(QByteArray());
    m_stampila = t.value_or(QByteArray());
    // Set to false after a failure as well, so the dialog stops waiting either way.
    m_loading = false;
    Q_EMIT imaginiChanged();
    Q_EMIT loadingChanged();
}

void SemnaturaStampilaState::alegeSiIncarca(Imagine imagine)
{
    incarcaAleasa(imagine);
}

QCoro::Task<> SemnaturaStampilaState::incarcaAleasa(Imagine imagine)
{
    Screen guard(this);
    const Texts texts = textsOf(imagine);
    std::optional<PickedFile> file;
    try {
        // The picker title names the image, for example "Selectează Semnătură".
        file = co_await FilePickerHelper::pickDocument(m_ports.imageFiles(), imageExtensions,
                                                       QString::fromUtf8("Selectează %1").arg(texts.label));
    } catch (const AppError &) {
        co_return; // a file that cannot be read ends the choice
    }
    // No file means the choice was cancelled; no guard means the dialog went away while the picker
    // was open.
    if (!file || !guard)
        co_return;
    // Copied before the upload, so the image stored afterwards is exactly the one that was sent.
    const QByteArray aleasa = file->bytes;
    const Envelope answer = co_await upload(imagine, aleasa);
    // A dialog closed meanwhile does not cancel the upload, but its outcome is not shown.
    if (!answer.success() || !guard)
        co_return;
    m_ports.messenger->show(texts.saved, MessageKind::Success);
    // bytes() picks the member for this image, so only that image is replaced.
    bytes(imagine) = aleasa;
    Q_EMIT imaginiChanged();
}

void SemnaturaStampilaState::sterge(Imagine imagine)
{
    stergeImaginea(imagine);
}

QCoro::Task<> SemnaturaStampilaState::stergeImaginea(Imagine imagine)
{
    Screen guard(this);
    const Envelope answer = co_await remove(imagine);
    // On a failed answer the image stays as shown and no message appears.
    if (!answer.success() || !guard)
        co_return;
    m_ports.messenger->show(textsOf(imagine).deleted, MessageKind::Success);
    // Clearing leaves the bytes empty, so the matching flag turns false and its URL becomes empty.
    bytes(imagine).clear();
    Q_EMIT imaginiChanged();
}
