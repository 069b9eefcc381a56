// The command line's argument parser: long options ("--name value",
// "--name=value"), flags ("--name"), "-h" for "--help", and "--" before
// operands that begin with "-". Operands keep their order. Pure; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct OptionDef {
    const char* name;  // without the leading "--"
    bool takesValue;
};

struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    bool Has(const std::string& name) const { return flags.count(name) || values.count(name); }
    const std::string* Value(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
};

// Parses argv[first .. argc). "--help" and "-h" are always accepted as the
// flag "help". False with a one-line reason for an unknown option, a missing
// value, or a value given to a flag.
bool ParseArguments(int argc, char** argv, int first, const std::vector<OptionDef>& known,
                    Arguments* out, std::string* error);

// A whole number in [low, high] (decimal, or hexadecimal after "0x"). False
// with a reason naming what.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, const char* what,
                 int64_t* value, std::string* error);
