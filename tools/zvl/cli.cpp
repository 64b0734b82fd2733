// Option parsing, help texts and dispatch of zvl's commands.
#include "cli.h"

#include "driver_table.h"
#include "errors.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <ostream>

namespace zvl::tool {

// Carries a command line from raw words to a finished command. RunZvl answers version and help
// requests itself, looks the command up in the table, sorts the remaining words into arguments,
// flags and values, and checks them before it sets the control file, obtains the password and
// calls the command's function. The help texts are built from the same table and option lists that
// parsing uses, so a new row or option shows up in both.
std::string Invocation::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

void Invocation::Error(const std::string& message) const { io.err << "zvl: " << message << "\n"; }

// FindOption and both help texts read this list, so an option added here is accepted by every
// command at once.
const std::vector<OptionInfo>& CommonOptions() {
    static const std::vector<OptionInfo> options = {
        {"tcf", "PATH", "use PATH as the transaction control file"},
        {"ask-owner", nullptr, "ask for the owner password on the terminal (echo off)"},
        {"help", nullptr, "show this command's help"},
    };
    return options;
}

// Returns a pointer into the command table, or null for an unknown name; the match is exact and
// case-sensitive.
const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& c : Commands()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

namespace {

// Common options are searched first, so a command's own option with the same name would never be
// reached.
const OptionInfo* FindOption(const CommandInfo& c, const std::string& name) {
    for (const OptionInfo& o : CommonOptions()) {
        if (name == o.name) return &o;
    }
    for (const OptionInfo& o : c.options) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

// Aligns help texts at column 24: "  --tcf PATH" is 12 characters and gets 12 spaces. A left part
// of 24 or more gets two spaces instead, so the texts never touch.
std::string OptionLine(const OptionInfo& o) {
    std::string left = std::string("  --") + o.name;
    if (o.argument != nullptr) left += std::string(" ") + o.argument;
    if (left.size() < 24) left.append(24 - left.size(), ' ');
    else left += "  ";
    return left + o.help + "\n";
}

// Shows only the command's own options; the common ones appear in the option list of CommandHelp.
std::string Usage(const CommandInfo& c) {
    std::string s = std::string("zvl ") + c.name;
    if (*c.arguments) s += std::string(" ") + c.arguments;
    for (const OptionInfo& o : c.options) {
        s += std::string(" [--") + o.name + (o.argument ? std::string(" ") + o.argument : "") + "]";
    }
    return s;
}

// Options that would put a password on the command line are refused by
// name, so the message can say where the password goes instead.
bool LooksLikePasswordOption(const std::string& name) {
    // Short words must match whole, so "ask-owner" passes although it contains "owner". Only
    // "password" is searched for inside a name, which catches "owner-password".
    static const char* const words[] = {"owner", "password", "passwd", "pass", "pw", "secret"};
    for (const char* w : words) {
        if (name == w) return true;
    }
    return name.find("password") != std::string::npos;
}

// Returns the exit status so that callers can report and leave in one statement. With no command
// known, c is null and the hint points to the general help.
int UsageError(Streams& io, const CommandInfo* c, const std::string& message) {
    io.err << "zvl: " << message << "\n";
    if (c != nullptr) io.err << "usage: " << Usage(*c) << "\n" << "Try 'zvl " << c->name << " --help'.\n";
    else io.err << "Try 'zvl --help'.\n";
    return kExitCannotStart;
}

}  // namespace

std::string GeneralHelp() {
    std::string s =
        "zvl - examine, check, export, import and repair ZARVELIN data files\n"
        "\n"
        "usage: zvl COMMAND [OPTIONS] ARGUMENTS\n"
        "       zvl COMMAND --help\n"
        "       zvl --version\n"
        "\n"
        "FILE!TABLE names table TABLE of data file FILE (\".ZVL\" is added to a\n"
        "name without an extension); FILE alone names its table \"UNNAMED\".\n"
        "\n";
    std::string ready, coming;
    for (const CommandInfo& c : Commands()) {
        std::string line = std::string("  ") + c.name;
        // Names of up to nine letters keep at least one space before the summary.
        if (line.size() < 12) line.append(12 - line.size(), ' ');
        line += std::string(c.summary) + "\n";
        (c.run != nullptr ? ready : coming) += line;
    }
    s += "Commands:\n";
    s += ready.empty() ? "  (none yet in this build)\n" : ready;
    if (!coming.empty()) s += "\nComing (described, not yet available in this build):\n" + coming;
    s += "\nOptions every command takes:\n";
    for (const OptionInfo& o : CommonOptions()) s += OptionLine(o);
    s +=
        "\n"
        "The owner password of an enciphered file is read from the environment\n"
        "variable ZVL_OWNER, or from the terminal with --ask-owner; it is never\n"
        "taken from the command line and never printed.\n"
        "\n"
        "Exit status: 0 success; 1 the command failed or found faults (refused\n"
        "records, an unsound file, a driver error); 2 the command could not\n"
        "start (usage error, file cannot be opened, no password).\n";
    return s;
}

std::string CommandHelp(const CommandInfo& c) {
    std::string summary = c.summary;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    if (!summary.empty()) summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    std::string s = "usage: " + Usage(c) + "\n\n" + summary + ".\n";
    if (c.run == nullptr) s += "(Not yet available in this build.)\n";
    if (*c.details) s += std::string("\n") + c.details;
    s += "\nOptions:\n";
    for (const OptionInfo& o : c.options) s += OptionLine(o);
    for (const OptionInfo& o : CommonOptions()) s += OptionLine(o);
    return s;
}

// The order of checks decides which message wins: words are judged left to right, then the
// argument count, then availability, and only then are the control file and password touched.
int RunZvl(const std::vector<std::string>& arguments, Streams& io) {
    if (arguments.empty()) return UsageError(io, nullptr, "no command given");
    const std::string& first = arguments[0];
    if (first == "--version") {
        io.out << "zvl " << ZV_VERSION << "\n";
        return kExitOk;
    }
    if (first == "--help" || first == "-h" || first == "help") {
        // Only the bare word "help" takes a command name; whatever follows "--help" or "-h" here
        // is ignored.
        if (first == "help" && arguments.size() > 1) {
            const CommandInfo* c = FindCommand(arguments[1]);
            if (c == nullptr) return UsageError(io, nullptr, "unknown command \"" + arguments[1] + "\"");
            io.out << CommandHelp(*c);
            return kExitOk;
        }
        io.out << GeneralHelp();
        return kExitOk;
    }
    const CommandInfo* command = FindCommand(first);
    if (command == nullptr) {
        // The word is only echoed when it cannot be a misplaced option value.
        if (!first.empty() && first[0] == '-') return UsageError(io, nullptr, "a command must come first");
        return UsageError(io, nullptr, "unknown command \"" + first + "\"");
    }

    Invocation inv{*command, io, {}, {}, {}, {}, {}};
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A lone "-", an empty word and any one-character word are arguments, as is everything
        // after "--".
        if (optionsEnded || a == "-" || a.size() < 2 || a[0] != '-') {
            inv.arguments.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Help returns at once, so it works without the required arguments and for commands that
        // cannot run yet. A faulty option further left is still reported first.
        if (a == "-h") {
            io.out << CommandHelp(*command);
            return kExitOk;
        }
        if (a.compare(0, 2, "--") != 0) {
            // Only the option letters, never what follows them.
            return UsageError(io, command, "unknown option \"" + a.substr(0, 2) + "\"");
        }
        const size_t eq = a.find('=');
        // For "--tcf=a.b" the sign is at 5, so the name is the 3 characters from 2, "tcf", and the
        // value starts at 6.
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        // Tested before the lookup, so such an option gets advice on where the password belongs.
        // The message repeats neither name nor value.
        if (LooksLikePasswordOption(name)) {
            return UsageError(io, command,
                              "passwords are never taken from the command line; set ZVL_OWNER or use --ask-owner");
        }
        const OptionInfo* o = FindOption(*command, name);
        // Only the name is echoed, not a value attached with "=".
        if (o == nullptr) return UsageError(io, command, "unknown option \"--" + name + "\"");
        if (name == "help") {
            io.out << CommandHelp(*command);
            return kExitOk;
        }
        if (o->argument == nullptr) {
            if (eq != std::string::npos) return UsageError(io, command, "option \"--" + name + "\" takes no value");
            // Repeating a flag is harmless, unlike repeating an option with a value, which is
            // refused below.
            inv.flags[name] = true;
            continue;
        }
        std::string v;
        if (eq != std::string::npos) {
            v = a.substr(eq + 1);
        } else if (i + 1 < arguments.size()) {
            // The next word is taken as it stands, even if it starts with a dash, and the
            // increment keeps the loop from parsing it again.
            v = arguments[++i];
        } else {
            return UsageError(io, command, "option \"--" + name + "\" needs " + o->argument);
        }
        if (inv.values.count(name) != 0) return UsageError(io, command, "option \"--" + name + "\" is given twice");
        inv.values[name] = v;
    }
    const int count = static_cast<int>(inv.arguments.size());
    // Counted only after all words are sorted, since options and arguments may be mixed.
    if (count < command->minArguments) return UsageError(io, command, "missing arguments");
    if (count > command->maxArguments) return UsageError(io, command, "too many arguments");
    if (command->run == nullptr) {
        io.err << "zvl: \"" << command->name << "\" is not available in this build yet\n";
        return kExitCannotStart;
    }
    if (inv.values.count("tcf") != 0) {
        inv.tcf = inv.values["tcf"];
        // Catches "--tcf=" and an empty next word, which parsing accepts as values.
        if (inv.tcf.empty()) return UsageError(io, command, "--tcf needs a path");
        // A command that makes no driver calls skips this step but can still read the path from
        // inv.tcf.
        const int32_t code = command->usesDriver ? SetControlFile(inv.tcf) : 0;
        if (code != 0) {
            io.err << "zvl: --tcf " << inv.tcf << ": error " << code << " (" << ErrorMeaningOf(code) << ")\n";
            return kExitCannotStart;
        }
    }
    std::string error;
    // Left until the command line is known to be good, so nobody is asked for a password only to
    // be shown a usage error.
    if (!ObtainOwnerPassword(inv.flag("ask-owner"), inv.owner, error)) {
        io.err << "zvl: " << error << "\n";
        return kExitCannotStart;
    }
    try {
        return command->run(inv);
    } catch (const DamagedFile& damage) {
        // Results already produced are pushed out before the error, so the two streams appear in
        // the order things happened.
        io.out.flush();
        io.err << "zvl: " << damage.what() << "\n";
        return kExitDamaged;
    }
}

}  // namespace zvl::tool
