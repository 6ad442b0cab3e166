#pragma once

#include <QFont>
#include <QString>

// The two TrueType faces of the PDF. When they cannot be loaded the PDF writer's built-in
// font takes their place.
class DocumentFonts {
public:
    // Regular and bold Roboto from the application's resources; "none" when either is missing.
    [[nodiscard]] static DocumentFonts load();
    // Loads the two faces from the given files (the application's resources use the same
    // path); "none" when either cannot be read or is not a font.
    [[nodiscard]] static DocumentFonts fromFiles(const QString &regularPath, const QString &boldPath);
    [[nodiscard]] static DocumentFonts none() { return DocumentFonts(); }

    [[nodiscard]] bool isLoaded() const { return !m_family.isEmpty(); }
    // A font of the given size in points, bold or regular.
    [[nodiscard]] QFont font(qreal pointSize, bool bold) const;

private:
    DocumentFonts() = default;
    explicit DocumentFonts(QString family) : m_family(std::move(family)) {}

    QString m_family;
};
