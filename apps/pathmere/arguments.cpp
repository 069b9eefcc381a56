// Argument parsing (see arguments.h).
#include "apps/pathmere/arguments.h"

#include <cerrno>
#include <cstdlib>

bool ParseArguments(int argc, char** argv, int first, const std::vector<OptionDef>& known,
                    Arguments* out, std::string* error) {
    bool operandsOnly = false;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and every argument after "--" are operands.
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            out->operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            out->flags.insert("help");
            continue;
        }
        // Single-dash options other than -h are refused.
        if (arg.compare(0, 2, "--") != 0) {
            *error = "unknown option " + arg;
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        // Only the first '=' splits, so "--a=b=c" gives the value "b=c", and "--a=" gives an empty
        // value.
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const OptionDef* option = nullptr;
        // The search runs to the end, so when a name is defined twice the last definition applies.
        for (const OptionDef& s : known)
            if (name == s.name) option = &s;
        if (!option) {
            *error = "unknown option --" + name;
            return false;
        }
        if (!option->takesValue) {
            if (hasValue) {
                *error = "option --" + name + " takes no value";
                return false;
            }
            out->flags.insert(name);
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                *error = "option --" + name + " needs a value";
                return false;
            }
            // The next argument is taken as the value even when it begins with "-".
            value = argv[++i];
        }
        // An option given again replaces its earlier value.
        out->values[name] = value;
    }
    return true;
}

bool ParseNumber(const std::string& text, int64_t low, int64_t high, const char* what,
                 int64_t* value, std::string* error) {
    const char* start = text.c_str();
    int base = 10;
    // The size check makes "0x" alone read as decimal, which then fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        start += 2;
        base = 16;
    }
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(start, &end, base);
    // strtoll would skip a leading space and accept a '+', so both are refused here; end must
    // reach the terminator, and errno catches overflow, which strtoll reports as ERANGE.
    bool whole = !text.empty() && *start != '\0' && *start != ' ' && *start != '+' && end &&
                 *end == '\0' && errno == 0;
    if (!whole || parsed < low || parsed > high) {
        *error = std::string(what) + " must be a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high) + " (got '" + text + "')";
        return false;
    }
    *value = parsed;
    return true;
}
