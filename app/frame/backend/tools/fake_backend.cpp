// The fake back-end for a developer: http (or https with a certificate and its key) on
// loopback, until the process is ended.
//   fake_backend [--port N] [--key PUBLIC_KEY] [--cert PEM --cert-key PEM] [--log-key KEY]
// Prints its URL, and the code and sign-in link of every e-mailed code.
#include "app/frame/backend/fake_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>

// The options are read in full before the back-end is built, and the back-end lives inside the try
// block, so it serves for as long as the event loop runs and goes when exec() returns.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("The port to listen on (default: any free one)."), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption(
        {QStringLiteral("key"), QStringLiteral("The public key the requests must carry (default: empty)."), QStringLiteral("key")});
    parser.addOption(
        {QStringLiteral("cert"), QStringLiteral("A PEM certificate for 127.0.0.1: listen over https."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("cert-key"), QStringLiteral("The PEM private key of that certificate."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("log-key"), QStringLiteral("The key log uploads are signed with (default: none accepted)."),
                      QStringLiteral("key")});
    // For --help or an option it does not know, process() prints its text and ends the program
    // itself, so nothing below runs.
    parser.process(application);

    kaliro::frame::FakeBackend::Options options;
    options.publicKey = parser.value(QStringLiteral("key"));
    options.logUploadKey = parser.value(QStringLiteral("log-key")).toUtf8();
    // A file that cannot be opened reads as an empty string; no message is printed at this point.
    const auto readFile = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    // The private key is read only together with --cert: --cert-key on its own changes nothing.
    if (parser.isSet(QStringLiteral("cert"))) {
        options.certificatePem = readFile(parser.value(QStringLiteral("cert")));
        options.privateKeyPem = readFile(parser.value(QStringLiteral("cert-key")));
    }
    options.onCodeSent = [](const QString& email, const QString& code, const QString& link) {
        std::printf("Code for %s: %s (sign-in link: %s)\n", qPrintable(email), qPrintable(code), qPrintable(link));
        // Output that goes to a pipe or a file is held in a buffer, so without the flush a script
        // waiting for the code would not see it yet.
        std::fflush(stdout);
    };
    try {
        // A port that is not a number converts to 0, which is also the default.
        kaliro::frame::FakeBackend backend(options, QStringLiteral("127.0.0.1"), parser.value(QStringLiteral("port")).toInt());
        // Printed only after construction, since with port 0 the URL cannot be known earlier.
        std::printf("Fake back-end listening on %s\n", qPrintable(backend.url()));
        std::fflush(stdout);
        return application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
