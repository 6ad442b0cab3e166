#pragma once

#include "shell/ports.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// One opening of the "Semnătură & Ștampilă" dialog: both images fetched side by side, each
// added, replaced or removed on its own. Messages go to the dashboard page behind the dialog.
class SemnaturaStampilaState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool areSemnatura READ areSemnatura NOTIFY imaginiChanged)
    Q_PROPERTY(bool areStampila READ areStampila NOTIFY imaginiChanged)
    // The images as data addresses that an Image can show; empty without an image.
    Q_PROPERTY(QUrl semnaturaUrl READ semnaturaUrl NOTIFY imaginiChanged)
    Q_PROPERTY(QUrl stampilaUrl READ stampilaUrl NOTIFY imaginiChanged)

public:
    enum Imagine { Semnatura, Stampila };
    Q_ENUM(Imagine)

    explicit SemnaturaStampilaState(QObject *parent = nullptr) : SemnaturaStampilaState(Ports::current(), parent) {}
    SemnaturaStampilaState(Ports ports, QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool areSemnatura() const { return !m_semnatura.isEmpty(); }
    [[nodiscard]] bool areStampila() const { return !m_stampila.isEmpty(); }
    [[nodiscard]] QUrl semnaturaUrl() const;
    [[nodiscard]] QUrl stampilaUrl() const;
    [[nodiscard]] QByteArray semnatura() const { return m_semnatura; }
    [[nodiscard]] QByteArray stampila() const { return m_stampila; }

    // Fetches both images at once; started when the dialog opens.
    Q_INVOKABLE void incarca();
    // "Adaugă" / "Înlocuiește": chooses an image file and uploads it.
    Q_INVOKABLE void alegeSiIncarca(Imagine imagine);
    // "Șterge", without a question.
    Q_INVOKABLE void sterge(Imagine imagine);

Q_SIGNALS:
    void loadingChanged();
    void imaginiChanged();

private:
    QByteArray &bytes(Imagine imagine) { return imagine == Semnatura ? m_semnatura : m_stampila; }
    QCoro::Task<> citesteImaginile();
    QCoro::Task<> incarcaAleasa(Imagine imagine);
    QCoro::Task<> stergeImaginea(Imagine imagine);

    Ports m_ports;
    bool m_loading = true;
    QByteArray m_semnatura;
    QByteArray m_stampila;
};
