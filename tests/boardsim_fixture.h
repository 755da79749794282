// boardsim run as a separate process, as a user runs it: a fresh temporary
// directory for board files, the exit code, standard output and error.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace boardsim_test {

namespace fs = std::filesystem;
using nlohmann::json;

inline fs::path BoardsimPath() {
  if (const char* path = std::getenv("TORVANE_BOARDSIM"); path && *path) return path;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "boardsim" / "boardsim";
}

inline std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ToolRun {
  int ExitCode;
  std::string Out, Err;
};

class BoardsimTool : public ::testing::Test {
 protected:
  BoardsimTool() {
    std::string pattern = (fs::temp_directory_path() / "boardsim-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir = pattern;
  }
  ~BoardsimTool() override { fs::remove_all(dir); }

  fs::path BoardFile(const std::string& text) {
    const fs::path path = dir / "board.toml";
    std::ofstream(path) << text;
    return path;
  }

  ToolRun Run(const std::vector<std::string>& args) {
    std::string command = Quote(BoardsimPath().string());
    // Built with append: g++ 12 sees `" " + string` as an overlapping
    // copy when inlined here (-Wrestrict false positive).
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));
    const fs::path err = dir / "stderr";
    command += " 2>" + Quote(err.string());
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) run.Out.append(buffer, n);
    const int status = pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ostringstream text;
    text << std::ifstream(err).rdbuf();
    run.Err = text.str();
    return run;
  }

  json RunJson(std::vector<std::string> args) {
    args.push_back("--json");
    const ToolRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return json::parse(run.Out);
  }

  fs::path dir;
};

inline std::string Hex8(const json& value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value.get<uint32_t>());
  return text;
}

// The lines of a JSON trace, as the text output prints them.
inline json Texts(const json& trace) {
  json texts = json::array();
  for (const json& entry : trace) texts.push_back(entry["text"]);
  return texts;
}

// The calls' answers, without what each changed.
inline json Answers(json calls) {
  for (json& call : calls) call.erase("changes");
  return calls;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace boardsim_test
