#pragma once

#include "external_tools.h"

#include <QFile>
#include <QTemporaryDir>

// A throw-away certificate authority made with the openssl command, and the signing keys it
// issues as PKCS#12 files: what a user signs with, without any real certificate.
class TestAuthority {
public:
    static constexpr const char *password = "parolă secretă";

    // Makes the authority in its own folder; false (with the reason in error()) when openssl fails.
    bool create()
    {
        write("ca.cnf", "[v3_ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\n"
                        "[ca]\ndefault_ca=test\n[test]\ndatabase=" +
                            path("index.txt").toUtf8() + "\nnew_certs_dir=" + m_folder.path().toUtf8() +
                            "\nserial=" + path("serial").toUtf8() +
                            "\nunique_subject=no\ndefault_md=sha256\npolicy=any\n[any]\ncommonName=supplied\n");
        write("index.txt", "");
        write("serial", "01\n");
        return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out",
                        path("ca.pem"), "-days", "30", "-subj", "/CN=Scrivela Test CA", "-config", path("ca.cnf"),
                        "-extensions", "v3_ca"});
    }

    // A key and a certificate valid between the two dates (openssl's YYYYMMDDHHMMSSZ), as
    // `name`.key and `name`.pem, and with the authority's certificate in `name`.p12 under the
    // test password; the .p12 file's path, empty when openssl fails.
    QString issue(const QString &name, const QString &commonName, const QString &from = "20240101000000Z",
                  const QString &until = "20991231000000Z", const QStringList &extensions = {})
    {
        QStringList sign{"ca",
                         "-batch",
                         "-utf8",
                         "-config",
                         path("ca.cnf"),
                         "-cert",
                         path("ca.pem"),
                         "-keyfile",
                         path("ca.key"),
                         "-in",
                         path(name + ".csr"),
                         "-out",
                         path(name + ".pem"),
                         "-startdate",
                         from,
                         "-enddate",
                         until,
                         "-notext"};
        if (!extensions.isEmpty()) {
            write(qPrintable(name + ".ext"), "[extra]\n" + extensions.join(u'\n').toUtf8() + '\n');
            sign << "-extfile" << path(name + ".ext") << "-extensions"
                 << "extra";
        }
        const bool made =
            openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-utf8", "-keyout", path(name + ".key"), "-out",
                     path(name + ".csr"), "-subj", "/CN=" + commonName}) &&
            openssl(sign) &&
            openssl({"pkcs12", "-export", "-inkey", path(name + ".key"), "-in", path(name + ".pem"), "-certfile",
                     path("ca.pem"), "-out", path(name + ".p12"), "-passout", "pass:" + QString::fromUtf8(password)});
        return made ? path(name + ".p12") : QString();
    }

    [[nodiscard]] QString path(const QString &name) const { return m_folder.filePath(name); }
    [[nodiscard]] QString error() const { return m_error; }

private:
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(QString::fromUtf8(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    bool openssl(const QStringList &arguments)
    {
        const ExternalTools::Outcome outcome = ExternalTools::run("openssl", arguments);
        if (outcome.exitCode != 0)
            m_error = QString::fromUtf8(outcome.err);
        return outcome.exitCode == 0;
    }

    QTemporaryDir m_folder;
    QString m_error;
};
