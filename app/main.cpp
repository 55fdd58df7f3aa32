#include "app/Unmein.h"
#include "platform/Application.h"
#include "storage/RecoveryStore.h"

#include "Version.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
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

    app.exec();
    form->DestroyForm();
    delete form;
    return 0;
}
