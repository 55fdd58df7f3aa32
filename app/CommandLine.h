#pragma once
// What the command line asks of the program, decided before any window or display
// exists: `--help` and `--version` must answer on a machine without a screen, and a
// mistyped option must not open a window.

#include <QString>
#include <QStringList>

struct CommandLine {
    // False: print the texts below and end at once with exitCode, no window.
    bool startWindow = true;
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    // The log to open once the window shows, as an absolute path; empty for none.
    QString logFile;
};

// arguments as the program received them, the program's own name first; relative
// file names are taken from currentFolder.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder);
