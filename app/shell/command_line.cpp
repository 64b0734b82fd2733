// The catalogue's options on QCommandLineParser (see command_line.h).
#include "shell/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>

namespace sarnovax {
namespace {

// One option: its names, the name of its value ("" for a switch), the help
// text and what its value sets.
struct OptionRow {
    QStringList names;
    const char* valueName;
    const char* description;
    std::function<void(CommandLine&, const QString& value)> apply;
};

// Turns a path back into the file system's own bytes, the reverse of the decodeName call in
// ParseCommandLine. The search texts are no paths and use toStdString, which gives UTF-8.
std::string Bytes(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Parse goes through these rows twice, first to declare the options and then to apply their
// values, so a new row needs no change there.
const std::vector<OptionRow>& Options() {
    static const std::vector<OptionRow> rows = {
        {{"data"}, "DIR", "Opens the catalogue's tables in folder DIR.",
         [](CommandLine& c, const QString& v) { c.dataFolder = Bytes(v); }},
        {{"find-passage"}, "PASSAGE",
         "Prints the sermons on PASSAGE (\"Rom 8:28\") without opening a window: date, title and "
         "reference, one line each. Exit status 0 found, 1 none, 2 the passage cannot be read.",
         [](CommandLine& c, const QString& v) { c.findPassage = v.toStdString(); }},
        {{"find"}, "WORDS",
         "Prints the sermons whose texts hold WORDS (words or \"quoted phrases\") without opening a "
         "window: date, title and where they were found. Exit status 0 found, 1 none.",
         [](CommandLine& c, const QString& v) { c.findWords = v.toStdString(); }},
    };
    return rows;
}

CommandLine Parse(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Sarnovax: a catalogue of sermons.");
    std::vector<QCommandLineOption> options;
    for (const OptionRow& row : Options()) {
        QCommandLineOption o(row.names, row.description);
        // A value name is what makes the parser demand a value; an option without one is a switch.
        if (*row.valueName) o.setValueName(row.valueName);
        // Keeps the same order as Options(), because the loop below uses one index for both.
        options.push_back(o);
        parser.addOption(o);
    }
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    CommandLine out;
    // parse() only reports a mistake, whereas process() would print a message and end the program
    // itself. The caller therefore decides what to show.
    if (!parser.parse(args)) {
        out.ok = false;
        out.error = parser.errorText().toStdString();
        return out;
    }
    out.help = parser.isSet(help);
    out.version = parser.isSet(version);
    if (out.help) {
        // Without an application object the parser cannot know the
        // program's name; it is the first argument.
        QString text = parser.helpText();
        // For example, "/usr/bin/SARNOVAX" puts "SARNOVAX" in the usage line.
        text.replace("<executable_name>", QFileInfo(args.front()).fileName());
        out.helpText = text.toStdString();
    }
    for (size_t i = 0; i < options.size(); ++i) {
        if (!parser.isSet(options[i])) continue;
        const OptionRow& row = Options()[i];
        // value() returns the last one when an option is repeated: "--data a --data b" gives b. A
        // switch gets an empty string.
        row.apply(out, *row.valueName ? parser.value(options[i]) : QString());
    }
    for (const QString& p : parser.positionalArguments()) out.positional.push_back(Bytes(p));
    return out;
}

CommandLine& Startup() {
    static CommandLine line;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QFile::decodeName(QByteArray::fromStdString(a));
    // The parser takes the first entry as the program's name, and the help text reads
    // args.front(), so the list must not be empty.
    if (list.isEmpty()) list << "SARNOVAX";
    return Parse(list);
}

CommandLine ParseCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args);
}

const char* ProgramVersion() { return SARNOVAX_VERSION; }

// Returns a reference to the one stored object; before SetStartupCommandLine is called it holds
// the defaults, with no folder and no search.
const CommandLine& StartupCommandLine() { return Startup(); }
void SetStartupCommandLine(CommandLine commandLine) { Startup() = std::move(commandLine); }

}  // namespace sarnovax
