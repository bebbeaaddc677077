// The command line of fleetplan, fleetcheck, fleetgen and fleetsweep: parsed by CLI11,
// with one sentence for every usage error and exit status 2.
#pragma once

#include <cerrno>
#include <cstring>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "fileread.h"
#include "oneline.h"

constexpr int kExitUsageError = 2;

// What a program prints for the operator to keep (a summary, a report, a
// table) is output like any file: a standard output that cannot take it (a
// full disk, a closed descriptor) is a write that failed, not a success.
inline void flushprinted(std::ostream &out) {
    errno = 0;
    out.flush();
    if (!out)
        throw InputError(std::string("standard output: cannot write: ") +
                         (errno != 0 ? std::strerror(errno) : "the stream failed") + ".");
}

// A validator from a function that returns why a value is refused, or an
// empty text when it is taken.
template <typename Why> CLI::Validator refusing(Why why) {
    return CLI::Validator([why](const std::string &value) { return why(value); }, "");
}

// Refuses an empty file name.
inline CLI::Validator namedfile() {
    return refusing([](const std::string &name) {
        return name.empty() ? std::string("the file name is empty") : std::string();
    });
}

// One sentence for a command line that does not parse, with a pointer to --help.
inline void usageerror(const CLI::App &app, const std::string &said, std::ostream &err) {
    // CLI11's wording for an option given without its value, or given twice, made plain.
    static const std::regex kMissingValue("^(.*): [0-9]+ required .* missing$");
    static const std::regex kRepeated("^(.*): At Most 1 required but received [0-9]+$");
    const std::string what =
        std::regex_replace(std::regex_replace(said, kMissingValue, "$1 needs a value"), kRepeated,
                           "$1 is given more than once");
    err << app.get_name() << ": " << oneline(what) << " (see " << app.get_name() << " --help).\n";
}

// An option written "--name=" with nothing after it, which CLI11 would give
// the next word as its value (`--json= a b c` would write the JSON over a).
inline const char *emptyattached(const CLI::App &app, int argc, const char *const *argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view word = argv[k];
        if (word == "--")
            break;
        if (word.size() > 3 && word.starts_with("--") && word.ends_with("=") &&
            word.find('=') == word.size() - 1 &&
            app.get_option_no_throw(std::string(word.substr(0, word.size() - 1))) != nullptr)
            return argv[k];
    }
    return nullptr;
}

// A flag written with a value ("--summary=no", "-q=1"), which CLI11 would
// read as a boolean or as more short flags, naming words nobody typed.
inline std::string valuedflag(const CLI::App &app, int argc, const char *const *argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view word = argv[k];
        if (word == "--")
            break;
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos || !word.starts_with('-'))
            continue;
        const std::string name(word.substr(0, equals));
        const bool shortname = name.size() == 2 && name[1] != '-';
        const bool longname = name.size() > 2 && name.starts_with("--");
        if (!shortname && !longname)
            continue;
        const CLI::Option *option = app.get_option_no_throw(name);
        if (option != nullptr && option->get_expected_max() == 0)
            return name + " takes no value, but \"" + std::string(word) + "\" gives it one";
    }
    return "";
}

// The status after --help or --version printed on `out`: 0, or `writefailed`
// after one sentence on `err` where `out` could not take the text.
inline int printedtext(const CLI::App &app, std::ostream &out, std::ostream &err, int writefailed) {
    try {
        flushprinted(out);
    } catch (const InputError &error) {
        err << app.get_name() << ": " << error.what() << '\n';
        return writefailed;
    }
    return 0;
}

// Parses the command line. Returns -1 when the program is to go on, else the
// status to exit with at once: that of printedtext after --help or --version,
// or kExitUsageError after one sentence on `err`.
inline int parsecommandline(CLI::App &app, int argc, const char *const *argv, std::ostream &out,
                            std::ostream &err, int writefailed) {
    try {
        if (const std::string why = valuedflag(app, argc, argv); !why.empty()) {
            usageerror(app, why, err);
            return kExitUsageError;
        }
        if (const char *word = emptyattached(app, argc, argv)) {
            const std::string_view attached = word;
            usageerror(app, std::string(attached.substr(0, attached.size() - 1)) + " needs a value",
                       err);
            return kExitUsageError;
        }
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        out << app.help();
        return printedtext(app, out, err, writefailed);
    } catch (const CLI::CallForVersion &) {
        out << app.version() << '\n';
        return printedtext(app, out, err, writefailed);
    } catch (const CLI::ParseError &error) {
        // Words not expected are named first, in the order given, even where
        // they leave a file unnamed: they are what went wrong.
        const std::vector<std::string> unknown = app.remaining();
        if (!unknown.empty() && (dynamic_cast<const CLI::RequiredError *>(&error) != nullptr ||
                                 dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr)) {
            // The sentence lists them from the last.
            usageerror(app, CLI::ExtrasError({unknown.rbegin(), unknown.rend()}).what(), err);
            return kExitUsageError;
        }
        usageerror(app, error.what(), err);
        return kExitUsageError;
    }
    return -1;
}
