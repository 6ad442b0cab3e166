/*
 * Returns, as fixed strings, the exact XML that the Word generator's parts and paragraphs must
 * produce, compared byte for byte by docx_generator_test. The functions share no state and each
 * builds its string anew. The callers prepend the XML declaration and a newline to the part
 * strings; the paragraph snippets carry none. Indentation is part of the contract: plainParagraph
 * and boldParagraph sit at depth zero, centredParagraph is one level (two spaces) deep, and
 * signatureTableStart is indented as it appears inside the body. wholeDocument ties them together
 * as one full document part for a contract with one section.
 */
#include "docx_expected_xml.h"

// Kept apart from the test class: moc reads "//" inside raw strings as a comment.
namespace DocxExpectedXml {

// The "rels" and "xml" defaults cover both relationship parts and any plain XML part. The
// overrides give the main document, styles and core properties their own types, so each of the
// package's six entries has a content type.
QString contentTypes()
{
    return QStringLiteral(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
  <Default Extension="xml" ContentType="application/xml"/>
  <Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
  <Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
  <Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
</Types>)");
}

QString packageRelationships()
{
    // rId1 points the package at word/document.xml and rId2 at docProps/core.xml; without rId2 a
    // reader finds no title or language in the core properties.
    return QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
  <Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
</Relationships>)");
}

QString documentRelationships()
{
    // The document's only relationship is to styles.xml, so document.xml must reference no other
    // relationship id, such as images or numbering.
    return QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)");
}

QString styles()
{
    // Word sizes are half-points and spacing is in twentieths of a point: Normal is Arial at 11 pt
    // (22), 6 pt after (120), and 1.15 lines (276/240). Heading1 is centred bold 16 pt and
    // Heading2 bold 12 pt. The default language ro-RO under docDefaults is the value python-docx
    // reads back in the generator test.
    return QStringLiteral(R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <w:docDefaults>
    <w:rPrDefault>
      <w:rPr>
        <w:lang w:val="ro-RO"/>
      </w:rPr>
    </w:rPrDefault>
  </w:docDefaults>
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal">
    <w:name w:val="Normal"/>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:sz w:val="22"/>
    </w:rPr>
    <w:pPr>
      <w:spacing w:after="120" w:line="276" w:lineRule="auto"/>
    </w:pPr>
  </w:style>
  <w:style w:type="paragraph" w:styleId="Heading1">
    <w:name w:val="heading 1"/>
    <w:pPr>
      <w:jc w:val="center"/>
      <w:spacing w:before="240" w:after="120"/>
    </w:pPr>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:b/>
      <w:sz w:val="32"/>
    </w:rPr>
  </w:style>
  <w:style w:type="paragraph" w:styleId="Heading2">
    <w:name w:val="heading 2"/>
    <w:pPr>
      <w:spacing w:before="200" w:after="80"/>
    </w:pPr>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:b/>
      <w:sz w:val="24"/>
    </w:rPr>
  </w:style>
</w:styles>)");
}

QString plainParagraph()
{
    // The formatting appears twice, once in the paragraph mark's rPr inside pPr and once in the
    // run. The text arrives already escaped as "a &amp; b" and comes out unchanged, so the
    // paragraph builder inserts text as given and escaping is left to its caller.
    return QStringLiteral(R"(<w:p>
  <w:pPr>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:sz w:val="22"/>
    </w:rPr>
  </w:pPr>
  <w:r>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:sz w:val="22"/>
    </w:rPr>
    <w:t xml:space="preserve">a &amp; b</w:t>
  </w:r>
</w:p>)");
}

QString boldParagraph()
{
    // In pPr, spacing (200, that is 10 pt before) comes before rPr, and b comes between rFonts and
    // sz. xml:space="preserve" keeps the leading and trailing spaces of " Titlu ".
    return QStringLiteral(R"(<w:p>
  <w:pPr>
    <w:spacing w:before="200"/>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:b/>
      <w:sz w:val="24"/>
    </w:rPr>
  </w:pPr>
  <w:r>
    <w:rPr>
      <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
      <w:b/>
      <w:sz w:val="24"/>
    </w:rPr>
    <w:t xml:space="preserve"> Titlu </w:t>
  </w:r>
</w:p>)");
}

QString centredParagraph()
{
    // At depth one every line gains two spaces, the first line included, and the last line ends
    // without a newline. jc comes before rPr in pPr.
    return QStringLiteral(R"(  <w:p>
    <w:pPr>
      <w:jc w:val="center"/>
      <w:rPr>
        <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
        <w:b/>
        <w:sz w:val="26"/>
      </w:rPr>
    </w:pPr>
    <w:r>
      <w:rPr>
        <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
        <w:b/>
        <w:sz w:val="26"/>
      </w:rPr>
      <w:t xml:space="preserve">NR: 1</w:t>
    </w:r>
  </w:p>)");
}

QString signatureTableStart()
{
    // It starts with a newline and ends with a newline after the first cell's tcPr, so a
    // contains() check matches only where the table sits two levels deep in the body. Widths are
    // in fiftieths of a percent: 5000 makes the table full width and 2500 makes each cell half.
    // Every border is set to none.
    return QStringLiteral(R"(
    <w:tbl>
      <w:tblPr>
        <w:tblW w:w="5000" w:type="pct"/>
        <w:tblBorders>
          <w:top w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:left w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:bottom w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:right w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:insideH w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:insideV w:val="none" w:sz="0" w:space="0" w:color="auto"/>
        </w:tblBorders>
      </w:tblPr>
      <w:tr>
        <w:tc>
          <w:tcPr>
            <w:tcW w:w="2500" w:type="pct"/>
          </w:tcPr>
)");
}

// The whole document part of contract 7/2025 for "SC Beta & <Gama> SRL" dated 01-03-2025 with
// one section: "Părți & <obligații>", three lines. Pins every byte, indentation included.
QString wholeDocument()
{
    // Traced in order: the title at 16 pt (32) centred, the number line at 13 pt (26) centred, and
    // an empty paragraph. Then the section heading (bold 24, 200 before). The three lines of its
    // text become three paragraphs at 22, and the blank middle line keeps an empty w:t rather than
    // becoming an empty paragraph. Two empty paragraphs come before the table. The left cell holds
    // the provider heading, two empty paragraphs and 25 underscores. The right cell holds
    // BENEFICIAR, the client name, Director, one empty paragraph and underscores. Text escaping
    // turns &, <, >, ' and " into &amp;, &lt;, &gt;, &apos; and &quot;.
    return QStringLiteral(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <w:body>
    <w:p>
      <w:pPr>
        <w:jc w:val="center"/>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:b/>
          <w:sz w:val="32"/>
        </w:rPr>
      </w:pPr>
      <w:r>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:b/>
          <w:sz w:val="32"/>
        </w:rPr>
        <w:t xml:space="preserve">Contract prestări servicii informatice</w:t>
      </w:r>
    </w:p>
    <w:p>
      <w:pPr>
        <w:jc w:val="center"/>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:b/>
          <w:sz w:val="26"/>
        </w:rPr>
      </w:pPr>
      <w:r>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:b/>
          <w:sz w:val="26"/>
        </w:rPr>
        <w:t xml:space="preserve">NR: 7/2025 din 01-03-2025</w:t>
      </w:r>
    </w:p>
    <w:p>
      <w:pPr/>
    </w:p>
    <w:p>
      <w:pPr>
        <w:spacing w:before="200"/>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:b/>
          <w:sz w:val="24"/>
        </w:rPr>
      </w:pPr>
      <w:r>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:b/>
          <w:sz w:val="24"/>
        </w:rPr>
        <w:t xml:space="preserve">Părți &amp; &lt;obligații&gt;</w:t>
      </w:r>
    </w:p>
    <w:p>
      <w:pPr>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:sz w:val="22"/>
        </w:rPr>
      </w:pPr>
      <w:r>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:sz w:val="22"/>
        </w:rPr>
        <w:t xml:space="preserve">Linia &apos;unu&apos;</w:t>
      </w:r>
    </w:p>
    <w:p>
      <w:pPr>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:sz w:val="22"/>
        </w:rPr>
      </w:pPr>
      <w:r>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:sz w:val="22"/>
        </w:rPr>
        <w:t xml:space="preserve"></w:t>
      </w:r>
    </w:p>
    <w:p>
      <w:pPr>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:sz w:val="22"/>
        </w:rPr>
      </w:pPr>
      <w:r>
        <w:rPr>
          <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
          <w:sz w:val="22"/>
        </w:rPr>
        <w:t xml:space="preserve">Linia &quot;trei&quot;</w:t>
      </w:r>
    </w:p>
    <w:p>
      <w:pPr/>
    </w:p>
    <w:p>
      <w:pPr/>
    </w:p>
    <w:tbl>
      <w:tblPr>
        <w:tblW w:w="5000" w:type="pct"/>
        <w:tblBorders>
          <w:top w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:left w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:bottom w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:right w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:insideH w:val="none" w:sz="0" w:space="0" w:color="auto"/>
          <w:insideV w:val="none" w:sz="0" w:space="0" w:color="auto"/>
        </w:tblBorders>
      </w:tblPr>
      <w:tr>
        <w:tc>
          <w:tcPr>
            <w:tcW w:w="2500" w:type="pct"/>
          </w:tcPr>
          <w:p>
            <w:pPr>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:b/>
                <w:sz w:val="20"/>
              </w:rPr>
            </w:pPr>
            <w:r>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:b/>
                <w:sz w:val="20"/>
              </w:rPr>
              <w:t xml:space="preserve">PRESTATORUL DE SERVICII INFORMATICE,</w:t>
            </w:r>
          </w:p>
          <w:p>
            <w:pPr/>
          </w:p>
          <w:p>
            <w:pPr/>
          </w:p>
          <w:p>
            <w:pPr>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
            </w:pPr>
            <w:r>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
              <w:t xml:space="preserve">_________________________</w:t>
            </w:r>
          </w:p>
        </w:tc>
        <w:tc>
          <w:tcPr>
            <w:tcW w:w="2500" w:type="pct"/>
          </w:tcPr>
          <w:p>
            <w:pPr>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:b/>
                <w:sz w:val="20"/>
              </w:rPr>
            </w:pPr>
            <w:r>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:b/>
                <w:sz w:val="20"/>
              </w:rPr>
              <w:t xml:space="preserve">BENEFICIAR,</w:t>
            </w:r>
          </w:p>
          <w:p>
            <w:pPr>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
            </w:pPr>
            <w:r>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
              <w:t xml:space="preserve">SC Beta &amp; &lt;Gama&gt; SRL</w:t>
            </w:r>
          </w:p>
          <w:p>
            <w:pPr>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
            </w:pPr>
            <w:r>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
              <w:t xml:space="preserve">Director,</w:t>
            </w:r>
          </w:p>
          <w:p>
            <w:pPr/>
          </w:p>
          <w:p>
            <w:pPr>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
            </w:pPr>
            <w:r>
              <w:rPr>
                <w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>
                <w:sz w:val="22"/>
              </w:rPr>
              <w:t xml:space="preserve">_________________________</w:t>
            </w:r>
          </w:p>
        </w:tc>
      </w:tr>
    </w:tbl>
  </w:body>
</w:document>)");
}

} // namespace DocxExpectedXml
