#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// The line height of an editable text, which Qt Quick offers to a Text but not to a TextEdit:
// every paragraph of the document gets it as a proportion of the font's line, the paragraphs
// the user adds inherit it, and a text set anew gets it again. Setting it never leaves a step
// in the text's undo history, nor marks the document modified.
class LineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY factorChanged)

public:
    explicit LineHeight(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

Q_SIGNALS:
    void documentChanged();
    void factorChanged();

private:
    // Gives every paragraph the line height, when one lacks it.
    void aplica();

    QPointer<QQuickTextDocument> m_document;
    qreal m_factor = 1;
    QMetaObject::Connection m_schimbari;
};
