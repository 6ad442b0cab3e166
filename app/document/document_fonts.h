#pragma once

#include "document/pdf_font.h"

#include <QString>
#include <memory>

// The two TrueType faces of the PDF. When they cannot be loaded the PDF's built-in Helvetica
// takes their place.
class DocumentFonts {
public:
    // Regular and bold Roboto from the application's resources; "none" when either is missing.
    [[nodiscard]] static DocumentFonts load();
    // Loads the two faces from the given files (the application's resources use the same
    // path); "none" when either cannot be read or is not a font.
    [[nodiscard]] static DocumentFonts fromFiles(const QString &regularPath, const QString &boldPath);
    [[nodiscard]] static DocumentFonts none() { return {}; }

    [[nodiscard]] bool isLoaded() const { return m_regular && m_bold; }
    // The bold or the regular face.
    [[nodiscard]] std::shared_ptr<const PdfFont> face(bool bold) const;

private:
    DocumentFonts() = default;

    std::shared_ptr<const PdfFont> m_regular;
    std::shared_ptr<const PdfFont> m_bold;
};
