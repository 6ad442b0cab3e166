#include "mechanisms/line_height.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

void LineHeight::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    disconnect(m_schimbari);
    m_document = document;
    if (QTextDocument *text = document ? document->textDocument() : nullptr) {
        // Applied once the change that reported itself is over: the document must not be
        // edited while it tells its views about an edit.
        m_schimbari = connect(text, &QTextDocument::contentsChange, this, &LineHeight::aplica, Qt::QueuedConnection);
        aplica();
    }
    Q_EMIT documentChanged();
}

void LineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(m_factor, factor))
        return;
    m_factor = factor;
    aplica();
    Q_EMIT factorChanged();
}

void LineHeight::aplica()
{
    QTextDocument *text = m_document ? m_document->textDocument() : nullptr;
    if (!text)
        return;
    const qreal procent = std::round(m_factor * 100);
    bool lipseste = false;
    for (QTextBlock block = text->begin(); block.isValid() && !lipseste; block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        lipseste = format.lineHeightType() != QTextBlockFormat::ProportionalHeight || format.lineHeight() != procent;
    }
    if (!lipseste)
        return;

    const bool aveaIstoric = text->isUndoAvailable();
    const bool modificat = text->isModified();
    QTextCursor cursor(text);
    // After a user's edit, undone together with it.
    cursor.joinPreviousEditBlock();
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(procent, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    cursor.endEditBlock();
    // A text set from outside starts without history; it keeps none.
    if (!aveaIstoric)
        text->clearUndoRedoStacks();
    text->setModified(modificat);
}
