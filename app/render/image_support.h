#pragma once

#include "document/signature_area.h"

#include <QByteArray>
#include <QCoreApplication>
#include <memory>

// What scrivela-render needs of Qt Gui: an application object under which images (SVG among
// them) can be decoded, and the signature area composed from them. It lives in a module of its
// own, loaded only for a document with images, so that rendering text alone never loads Qt Gui
// and its libraries: most of a short document's time would go to starting them.
class RenderImageSupport {
public:
    // The module installed beside the program at `programPath`; an AppError naming the file when
    // it cannot be loaded.
    [[nodiscard]] static RenderImageSupport load(const QString &programPath);

    // A GUI application that needs no screen.
    [[nodiscard]] std::unique_ptr<QCoreApplication> createApplication(int &argc, char **argv) const;
    [[nodiscard]] bool isImage(const QByteArray &bytes) const;
    [[nodiscard]] RasterImage signatureArea(const SignatureImages &images, const SignatureBlock &block) const;

    // The entry points the module exports, by these names.
    using CreateApplication = QCoreApplication *(*)(int &argc, char **argv);
    using IsImage = bool (*)(const QByteArray &bytes);
    using ComposeSignatureArea = void (*)(const SignatureImages &images, const SignatureBlock &block,
                                          RasterImage &area);

private:
    CreateApplication m_createApplication = nullptr;
    IsImage m_isImage = nullptr;
    ComposeSignatureArea m_composeSignatureArea = nullptr;
};
