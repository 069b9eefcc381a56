// Test helper for the command line: a module folder of its own (the built
// libpathmere.so and pathmere copied into a temporary folder, so the data
// folder data_256_17 lies there), a home, config, state and runtime folder
// of its own, and runs of the real pathmere program in that world with
// standard input, output, error and exit status captured.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;

    // The lines of standard output (no empty last line).
    std::vector<std::string> OutLines() const { return Lines(out); }
    std::vector<std::string> ErrLines() const { return Lines(err); }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

class CliSandbox {
  public:
    CliSandbox() {
        namespace fs = std::filesystem;
        for (const char* name : {"module", "home", "config", "state", "runtime", "pages", "io"})
            fs::create_directories(m_root / name);
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        for (const char* name : {"libpathmere.so", "pathmere"})
            fs::copy_file(std::string(PATHMERE_BINARY_DIR) + "/" + name,
                          ModuleFolder() + "/" + name, fs::copy_options::overwrite_existing);
    }

    std::string Root() const { return m_root.path(); }
    std::string ModuleFolder() const { return m_root / "module"; }
    std::string DataFolder() const { return ModuleFolder() + "/data_256_17"; }
    std::string ConfigFolder() const { return m_root / "config"; }
    std::string StateFolder() const { return m_root / "state"; }
    std::string Program() const { return ModuleFolder() + "/pathmere"; }
    std::string RuntimeFolder() const { return m_root / "runtime"; }
    // The folder of the store lock when XDG_RUNTIME_DIR is not set.
    std::string LockFolderBesideData() const { return ModuleFolder() + "/locks"; }
    // Later runs have no XDG_RUNTIME_DIR, so the store lock lies beside the
    // data folder.
    void UnsetRuntimeFolder() { m_withRuntime = false; }

    // Writes a file (parents made) and returns its path. Relative names go
    // into the sandbox's pages folder.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        std::string path = name.size() && name[0] == '/' ? name : m_root / ("pages/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A small page whose title and body hold the given words.
    std::string WritePage(const std::string& name, const std::string& title,
                          const std::string& body) const {
        return WriteFile(name, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                                   title + "</title></head>\n<body><p>" + body +
                                   "</p></body></html>\n");
    }
    static std::string AddressOf(const std::string& path) { return "file://" + path; }

    // Runs pathmere with args (and input on its standard input) in the
    // sandbox's world.
    CliRun Run(const std::vector<std::string>& args, const std::string& input = "") const {
        return RunProgram(Program(), args, input);
    }
    CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "") const {
        return Execute(ProgramCommand(program, args), input);
    }
    // Runs pathmere with a terminal as its standard streams (through
    // script(1)); what the terminal showed comes back as out. Status -1 when
    // script is not there.
    // input is typed at the terminal.
    CliRun RunOnTerminal(const std::vector<std::string>& args,
                         const std::string& input = "") const {
        if (std::system("command -v script >/dev/null 2>&1") != 0) return CliRun{};
        return Execute("script -qec " + Quote(ProgramCommand(Program(), args)) + " /dev/null",
                       input);
    }
    // The shell command that becomes pathmere itself (the shell execs it), for
    // a test that signals the running program; its output goes to the files
    // out and err.
    std::string ExecCommand(const std::vector<std::string>& args, const std::string& out,
                            const std::string& err) const {
        std::string command = ProgramCommand(Program(), args);
        command.replace(command.find("&& env"), 6, "&& exec env");
        return command + " </dev/null >" + Quote(out) + " 2>" + Quote(err);
    }

    // Whether file permissions stop this user (they do not stop the
    // superuser): a file without permissions is tried.
    bool PermissionsAreEnforced() const {
        std::string probe = WriteFile("permission-probe", "x");
        std::filesystem::permissions(probe, std::filesystem::perms::none);
        bool enforced = !std::ifstream(probe).is_open();
        std::filesystem::remove(probe);
        return enforced;
    }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // How many times part stands in text, overlapping ones too.
    static size_t CountOf(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

  private:
    // The shell command that runs program in the sandbox's world. Sanitizer
    // reports end the program with a status no command of pathmere uses.
    std::string ProgramCommand(const std::string& program,
                               const std::vector<std::string>& args) const {
        std::string command =
            "cd " + Quote(Root()) + " && env -u PATHMERE_MODULE" +
            (m_withRuntime ? "" : " -u XDG_RUNTIME_DIR") + " HOME=" + Quote(m_root / "home") +
            " XDG_CONFIG_HOME=" + Quote(ConfigFolder()) +
            " XDG_STATE_HOME=" + Quote(StateFolder()) +
            (m_withRuntime ? " XDG_RUNTIME_DIR=" + Quote(m_root / "runtime") : std::string()) +
            " ASAN_OPTIONS=exitcode=97 " + Quote(program);
        for (const std::string& arg : args) command += " " + Quote(arg);
        return command;
    }

    CliRun Execute(const std::string& command, const std::string& input) const {
        std::string io = m_root / "io";
        std::ofstream(io + "/in", std::ios::binary) << input;
        std::string full = command + " <" + Quote(io + "/in") + " >" + Quote(io + "/out") + " 2>" +
                           Quote(io + "/err") + "; echo $? >" + Quote(io + "/status");
        CliRun run;
        if (std::system(full.c_str()) != 0) return run;
        run.out = ReadAll(io + "/out");
        run.err = ReadAll(io + "/err");
        run.status = std::stoi("0" + ReadAll(io + "/status"));
        return run;
    }

    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    TempDir m_root;
    bool m_withRuntime = true;
};
