#include "app/CommandLine.h"

#include "Version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

namespace {

// The options every Qt program takes (Qt's own list, in its single-dash form). They
// are Qt's to act on once the application object exists; here they must only not be
// taken for unknown options or their values for files.
const char* const kQtOptionsWithValue[] = {
    "style",         "stylesheet", "platform",        "platformpluginpath",
    "platformtheme", "plugin",     "qwindowgeometry", "qwindowicon",
    "qwindowtitle",  "session",    "display",         "geometry",
    "qmljsdebugger", "dialogs",    "fontengine",
};
const char* const kQtFlags[] = {"reverse", "widgetcount"};

QString HelpText() {
    return QStringLiteral(
        "使い方: quillbook [オプション] [ファイル]\n"
        "\n"
        "日付入りの短いメモを一覧で記録します。ファイルを指定すると、そのログを開いて始めます。\n"
        "\n"
        "オプション:\n"
        "  -h, --help     この説明を表示して終了します\n"
        "  -v, --version  バージョンを表示して終了します\n"
        "\n"
        "引数:\n"
        "  ファイル       開くログファイル (.csv .txt .qbk)\n"
        "\n"
        "Qt の共通オプション (-style など) も使えます。\n");
}

// The argument that named an unknown option, as the user typed it (without a value).
QString TypedOption(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString typed = argument.section(QLatin1Char('='), 0, 0);
        QString bare = typed;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare == name)
            return typed;
    }
    return QStringLiteral("--") + name;
}

// An absolute name, so the header bar and a later save name the same file wherever
// the program's current folder is. "." is cleaned away; ".." is left to the file
// system, which resolves it after any symbolic link before it, as the shell did.
QString AbsoluteName(const QString& name, const QString& currentFolder) {
    const QString absolute = QDir(currentFolder).absoluteFilePath(name);
    if (absolute.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return absolute;
    return QDir::cleanPath(absolute);
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder) {
    QCommandLineParser parser;
    // Qt's options begin with a single dash and are whole words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option{QString::fromLatin1(name)};
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option{QString::fromLatin1(name)};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.startWindow = false;
        result.exitCode = 2;
        const QStringList unknown = parser.unknownOptionNames();
        // The only other failure: an option that takes a value came last, without one.
        const QString what = unknown.isEmpty()
                                 ? QStringLiteral("値がありません: ") + arguments.last()
                                 : QStringLiteral("不明なオプションです: ") +
                                       TypedOption(arguments, unknown.first());
        result.standardError = QStringLiteral("quillbook: ") + what +
                               QStringLiteral("\n使い方は quillbook --help で表示します。\n");
        return result;
    }
    if (parser.isSet(help)) {
        result.startWindow = false;
        result.standardOutput = HelpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.startWindow = false;
        result.standardOutput = QStringLiteral("Quillbook " QUILL_FILE_VERSION "\n");
        return result;
    }

    QStringList files = parser.positionalArguments();
    // An empty argument names no file.
    files.removeAll(QString());
    if (files.isEmpty())
        return result;
    result.logFile = AbsoluteName(files.takeFirst(), currentFolder);
    if (!files.isEmpty())
        result.standardError =
            QStringLiteral("quillbook: ログは一度に一つだけ開けます。次のファイルは開きません: ") +
            files.join(QLatin1Char(' ')) + QLatin1Char('\n');
    return result;
}
