/*
 * Turns a document's content into PDF bytes. render picks margins and spacing by document kind and
 * hands them to a DocumentLayout. The layout appends titles, sections and a signature block to a
 * PdfPageFlow, then asks the flow for the file. A contract and a PV share the two-party layout and
 * differ only in TwoPartySpacing, while an address gets the letter layout. The layout holds
 * references to the source, content and signature image, and returns, with the bytes and page
 * count, where the signature area was painted.
 */
#include "document/pdf_renderer.h"

#include "document/document_source.h"
#include "document/page_flow.h"
#include "document/signature_area.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Size of the signature line drawn by rule(), 150 by 0.5; its width also sizes the letter's
// signature column when there is no image.
const QSizeF kSignatureLine(150, 0.5);
// Height left blank where the signature images would go when there is no image.
constexpr qreal kNoImageSpace = 40;

struct Styles {
    TextStyle title;
    TextStyle number;
    TextStyle info;
    TextStyle sectionTitle;
    TextStyle body;
    TextStyle label;
    TextStyle small;
};

// Only the title size depends on the kind: 16 for an address, 18 otherwise. Only the body gets
// extra line spacing, 4.
Styles stylesFor(DocumentType kind, const DocumentFonts &fonts)
{
    const auto style = [&fonts](qreal size, bool bold, qreal lineSpacing = 0) {
        return TextStyle{fonts.face(bold), size, lineSpacing};
    };
    return {
        .title = style(kind == DocumentType::Adresa ? 16 : 18, true),
        .number = style(13, true),
        .info = style(10, false),
        .sectionTitle = style(11, true),
        .body = style(10, false, 4),
        .label = style(10, true),
        .small = style(9, false),
    };
}

// The spaces that tell a contract's pages from a PV's, which are set tighter.
struct TwoPartySpacing {
    QMarginsF margins;
    qreal afterTitle;
    qreal afterNumber;
    qreal afterSectionTitle;
    qreal afterSection;
    qreal beforeDivider;
    qreal afterDivider;
    qreal afterSupplierLabel;
    qreal afterBeneficiaryLabel;
    qreal beforeBeneficiaryLine;
    QString numberLine;
    QString pageHeader;
};

// Lays out one document on its pages.
class DocumentLayout {
public:
    DocumentLayout(const DocumentSource &source, const DocumentContent &content, const RasterImage &signatureArea,
                   const DocumentFonts &fonts, const QMarginsF &margins)
        : m_source(source), m_content(content), m_signatureArea(signatureArea),
          m_styles(stylesFor(source.kind(), fonts)), m_flow(margins)
    {
        // Every page gets a footer numbering it against the total, in the small style.
        m_flow.setFooter([](int page, int total) { return QStringLiteral("Pagina %1 din %2").arg(page).arg(total); },
                         m_styles.small, 10);
    }

    PdfRenderer::Result twoPartyDocument(const TwoPartySpacing &spacing)
    {
        const QString header = spacing.pageHeader;
        // The header text is copied into the lambda, so it does not depend on `spacing` outliving
        // the flow; page 1 gets no header.
        m_flow.setHeader([header](int page) { return page > 1 ? header : QString(); }, m_styles.small, 10);

        addText(m_source.heading(), m_styles.title, Qt::AlignHCenter, "H1");
        m_flow.append(m_flow.space(spacing.afterTitle));
        addText(spacing.numberLine, m_styles.number, Qt::AlignHCenter, "P");
        m_flow.append(m_flow.space(spacing.afterNumber));
        addSections(spacing.afterSectionTitle, spacing.afterSection);
        m_flow.append(m_flow.space(spacing.beforeDivider));
        m_flow.append(m_flow.divider());
        m_flow.append(m_flow.space(spacing.afterDivider));

        const SignatureBlock &block = m_content.semnatari;
        const qreal half = m_flow.contentWidth() / 2;
        // The signature block is a table of one row: the supplier's cell and the beneficiary's.
        const int row = m_flow.element("TR", m_flow.element("Table"));
        const TextTag supplierCell{"P", m_flow.element("TD", row)};
        // The supplier's column starts at 0 and the beneficiary's at half, each half the content
        // width.
        FlowColumn supplier{0, half, {}};
        // Only the supplier's column carries the signature images; the beneficiary's has a label,
        // name, function and a line.
        supplier.slices << text(block.prestator, m_styles.label, Qt::AlignLeft, half, supplierCell)
                        << m_flow.space(spacing.afterSupplierLabel)
                        << imageAreaOrSpace(Qt::AlignLeft, supplierCell.parent)
                        << m_flow.rule(kSignatureLine, Qt::AlignLeft);
        const TextTag beneficiaryCell{"P", m_flow.element("TD", row)};
        FlowColumn beneficiary{half, half, {}};
        beneficiary.slices << text(QStringLiteral("BENEFICIAR,"), m_styles.label, Qt::AlignRight, half, beneficiaryCell)
                           << m_flow.space(spacing.afterBeneficiaryLabel)
                           << text(block.beneficiar, m_styles.body, Qt::AlignRight, half, beneficiaryCell)
                           << text(block.beneficiarFunctie, m_styles.body, Qt::AlignRight, half, beneficiaryCell)
                           << m_flow.space(spacing.beforeBeneficiaryLine)
                           << m_flow.rule(kSignatureLine, Qt::AlignRight);
        // Both columns are placed side by side and aligned at their tops.
        m_flow.append(PdfPageFlow::row({supplier, beneficiary}, Qt::AlignTop));
        return finish();
    }

    PdfRenderer::Result letter()
    {
        addLetterHeading();
        m_flow.append(m_flow.space(20));
        addText(m_source.heading(), m_styles.title, Qt::AlignHCenter, "H1");
        m_flow.append(m_flow.space(20));
        addSections(4, 14);
        m_flow.append(m_flow.space(30));

        // One column at the right edge, as wide as its widest line, its content centred.
        const SignatureBlock &block = m_content.semnatari;
        // The column is the widest of the function label, the signer's name and the signature: the
        // line's width without an image, the image's width with one. It is capped at the content
        // width. Example: with 120, 90 and 180 and a content width of 495, the column is 180 wide
        // and starts at 315.
        const qreal width = qMin(
            m_flow.contentWidth(),
            std::max(
                {m_flow.naturalWidth(block.functie, m_styles.label), m_flow.naturalWidth(block.semnatar, m_styles.body),
                 m_flow.px(m_signatureArea.isNull() ? kSignatureLine.width() : SignatureArea::kSizePoints.width())}));
        // The signature block is a table of one cell.
        const TextTag cell{"P", m_flow.element("TD", m_flow.element("TR", m_flow.element("Table")))};
        FlowColumn signatory{m_flow.contentWidth() - width, width, {}};
        signatory.slices << text(block.functie, m_styles.label, Qt::AlignHCenter, width, cell) << m_flow.space(4)
                         << imageAreaOrSpace(Qt::AlignHCenter, cell.parent)
                         << m_flow.rule(kSignatureLine, Qt::AlignHCenter) << m_flow.space(2)
                         << text(block.semnatar, m_styles.body, Qt::AlignHCenter, width, cell);
        m_flow.append(PdfPageFlow::row({signatory}, Qt::AlignTop));
        return finish();
    }

private:
    FlowSlices text(const QString &text, const TextStyle &style, Qt::Alignment alignment, qreal width,
                    const TextTag &tag)
    {
        return m_flow.text(text, style, alignment, width, tag);
    }

    void addText(const QString &text, const TextStyle &style, Qt::Alignment alignment, const QByteArray &type)
    {
        m_flow.append(m_flow.text(text, style, alignment, m_flow.contentWidth(), {type}));
    }

    void addSections(qreal afterTitle, qreal afterSection)
    {
        for (const ContentSection &section : m_content.sections) {
            addText(ContentSectionText::title(section), m_styles.sectionTitle, Qt::AlignLeft, "H2");
            m_flow.append(m_flow.space(afterTitle));
            addText(ContentSectionText::body(section), m_styles.body, Qt::AlignLeft, "P");
            m_flow.append(m_flow.space(afterSection));
        }
    }

    // Recipient on the left; number and date on the right, both ends vertically centred.
    void addLetterHeading()
    {
        const QString number = QStringLiteral("Nr. %1").arg(m_source.number());
        const QString date = QStringLiteral("din %1").arg(m_source.pdfDate());
        const qreal full = m_flow.contentWidth();
        // The number-and-date column is as wide as the wider of the two lines, but at most half
        // the content width. The recipient column gets the rest, less a gap.
        const qreal rightWidth =
            qMin(full / 2, qMax(m_flow.naturalWidth(number, m_styles.label), m_flow.naturalWidth(date, m_styles.info)));
        const qreal leftWidth = full - rightWidth - m_flow.px(20);

        FlowColumn recipient{0, leftWidth, {}};
        recipient.slices << text(QStringLiteral("Destinatar:"), m_styles.info, Qt::AlignLeft, leftWidth, {"P"})
                         << text(m_source.recipient(), m_styles.info, Qt::AlignLeft, leftWidth, {"P"});
        FlowColumn reference{full - rightWidth, rightWidth, {}};
        reference.slices << text(number, m_styles.label, Qt::AlignRight, rightWidth, {"P"})
                         << text(date, m_styles.info, Qt::AlignRight, rightWidth, {"P"});
        m_flow.append(PdfPageFlow::row({recipient, reference}, Qt::AlignVCenter));
    }

    // The signature and stamp images as a figure of the cell, named for a screen reader.
    FlowSlice imageAreaOrSpace(Qt::Alignment alignment, int cell)
    {
        return withSignaturePlace(imageOrSpace(alignment, cell), alignment);
    }

    // The area keeps, once painted, where it is: as wide as the images, or the column when
    // narrower, and placed as they are.
    FlowSlice withSignaturePlace(FlowSlice area, Qt::Alignment alignment)
    {
        const qreal width = m_flow.px(SignatureArea::kSizePoints.width());
        // Paints the area first, then records its page and rectangle. The lambda holds a pointer
        // to m_signaturePlace, so the layout must still exist when the flow paints; finish()
        // guarantees this by running inside the layout.
        area.paint = [paint = std::move(area.paint), width, alignment, place = &m_signaturePlace](PdfWriter &writer,
                                                                                                  const QRectF &box) {
            if (paint)
                paint(writer, box);
            // Example: a box at left 300, 195 wide, with a centred area 180 wide gives x = 397.5 -
            // 90 = 307.5. A box narrower than the area shrinks the area to the box.
            const qreal w = qMin(width, box.width());
            const qreal x = alignment & Qt::AlignLeft    ? box.left()
                            : alignment & Qt::AlignRight ? box.right() - w
                                                         : box.center().x() - w / 2;
            *place = {writer.pageIndex(), writer.pageRect(QRectF(x, box.top(), w, box.height()))};
        };
        return area;
    }

    FlowSlice imageOrSpace(Qt::Alignment alignment, int cell)
    {
        // Without an image the column gets blank space and no Figure element.
        if (m_signatureArea.isNull())
            return m_flow.space(kNoImageSpace);
        const SignatureBlock &block = m_content.semnatari;
        // The alt text names both when both are applied, otherwise the signature if it is applied,
        // else the stamp.
        const QString alt = block.aplicaSemnatura && block.aplicaStampila ? QStringLiteral("Semnătura și ștampila")
                            : block.aplicaSemnatura                       ? QStringLiteral("Semnătura")
                                                                          : QStringLiteral("Ștampila");
        return m_flow.image(m_signatureArea, SignatureArea::kSizePoints, alignment,
                            m_flow.element("Figure", cell, alt));
    }

    // The title is the document's heading and number; the author, the party that signs it.
    PdfMetadata metadata() const
    {
        const QString number = m_source.number();
        const SignatureBlock &block = m_content.semnatari;
        // An address is credited to its signer, other kinds to the supplier. After trimming, one
        // trailing comma or colon is removed, so " Firma SRL, " becomes "Firma SRL".
        QString author = m_source.kind() == DocumentType::Adresa ? block.semnatar : block.prestator;
        // Without a number, the title is the heading alone.
        return {.title =
                    number.isEmpty() ? m_source.heading() : QStringLiteral("%1 nr. %2").arg(m_source.heading(), number),
                .author = author.trimmed().remove(QRegularExpression(QStringLiteral("[,:]$"))),
                .creator = QStringLiteral("Scrivela")};
    }

    PdfRenderer::Result finish()
    {
        // m_signaturePlace is set by a paint callback, so it is read only after finish has
        // produced the file.
        QByteArray bytes = m_flow.finish(metadata());
        return {std::move(bytes), m_flow.pageCount(), m_signaturePlace};
    }

    const DocumentSource &m_source;
    const DocumentContent &m_content;
    const RasterImage &m_signatureArea;
    PdfPagePlace m_signaturePlace;
    Styles m_styles;
    PdfPageFlow m_flow;
};

} // namespace

PdfRenderer::Result PdfRenderer::render(const DocumentSource &source, const DocumentContent &content,
                                        const RasterImage &signatureArea, const DocumentFonts &fonts)
{
    // number and date are read once and fill the number line and page header of both two-party
    // kinds.
    const QString number = source.number();
    const QString date = source.pdfDate();
    switch (source.kind()) {
    case DocumentType::Contract: {
        // A contract gets even margins of 50 and looser spacing than the PV below.
        const TwoPartySpacing spacing{.margins = QMarginsF(50, 50, 50, 50),
                                      .afterTitle = 6,
                                      .afterNumber = 20,
                                      .afterSectionTitle = 4,
                                      .afterSection = 14,
                                      .beforeDivider = 30,
                                      .afterDivider = 16,
                                      .afterSupplierLabel = 4,
                                      .afterBeneficiaryLabel = 4,
                                      .beforeBeneficiaryLine = 16,
                                      .numberLine = QStringLiteral("NR: %1 din %2").arg(number, date),
                                      .pageHeader = QStringLiteral("Contract nr. %1").arg(number)};
        // The layout is a temporary that lives until the end of this full expression, so its
        // references to the arguments stay valid throughout.
        return DocumentLayout(source, content, signatureArea, fonts, spacing.margins).twoPartyDocument(spacing);
    }
    case DocumentType::ProcesVerbal: {
        // Margins of 45 at the sides and 35 at top and bottom.
        const TwoPartySpacing spacing{.margins = QMarginsF(45, 35, 45, 35),
                                      .afterTitle = 4,
                                      .afterNumber = 12,
                                      .afterSectionTitle = 2,
                                      .afterSection = 8,
                                      .beforeDivider = 10,
                                      .afterDivider = 6,
                                      .afterSupplierLabel = 2,
                                      .afterBeneficiaryLabel = 2,
                                      .beforeBeneficiaryLine = 10,
                                      .numberLine = QStringLiteral("Nr. %1 din %2").arg(number, date),
                                      .pageHeader = QStringLiteral("PV nr. %1").arg(number)};
        return DocumentLayout(source, content, signatureArea, fonts, spacing.margins).twoPartyDocument(spacing);
    }
    case DocumentType::Adresa:
        return DocumentLayout(source, content, signatureArea, fonts, QMarginsF(50, 50, 50, 50)).letter();
    }
    // A kind outside the three gives an empty result.
    return {};
}
