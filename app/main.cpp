#include "app/CommandLine.h"
#include "app/Unmein.h"
#include "platform/Application.h"
#include "recovery/RecoveryStore.h"

#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

namespace {

// The arguments decoded as the application object would decode them, for reading
// before it exists.
QStringList ProgramArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void Print(std::FILE* stream, const QString& text) {
    if (!text.isEmpty())
        std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    // Read before the application object exists: --help and --version answer without a
    // display, and a mistyped option never opens a window.
    const CommandLine command = ParseCommandLine(ProgramArguments(argc, argv), QDir::currentPath());
    Print(stdout, command.standardOutput);
    Print(stderr, command.standardError);
    if (!command.startWindow)
        return command.exitCode;

    application::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillbook"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILL_FILE_VERSION));
    // Lets desktops match the window to its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillbook.Quillbook"));
    app.setProperty("productVersion", QStringLiteral(QUILL_PRODUCT_VERSION));
    // The window manages its own ending: the question about unsaved changes comes
    // after the window has closed.
    app.setQuitOnLastWindowClosed(false);

    // Standard buttons and file dialogs speak the program's language.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslations);

    auto* form = new TFmMein;
    FmMein = form;
    application::SetMainWindow(form);
    form->SetQuitOnClose(true);
    form->show();

    // Unsaved work of a run that ended without saving it is offered back before anything
    // else, and this run's own unsaved changes are recorded from here on.
    form->StartRecovery(recovery::DefaultStateFolder());
    form->OfferRecoveredLogs();

    // Once the window shows, the log named on the command line opens as the open
    // command would open it, so a missing file's error stands over the window. What
    // else the start offers the user comes before this step.
    if (!command.logFile.isEmpty()) {
        const QString logFile = command.logFile;
        QTimer::singleShot(0, form, [form, logFile] { form->OpenGivenLog(logFile); });
    }

    app.exec();
    form->DestroyForm();
    delete form;
    return 0;
}
