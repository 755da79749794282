// boardsim: loads the driver onto a simulated board (the built-in default
// board, or one described by a board file), runs DriverEntry and the calls
// given, and shows what the driver answered and what it changed.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "tools/boardsim/help.h"
#include "tools/boardsim/report.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Runs the board-item driver on a simulated board and shows what it reads, answers and writes.\n"
      "Without calls it shows every sensor reading, the turbo-profile support and the whole catalogue;\n"
      "after the calls or the survey, what the driver changed on the board, and under each call what\n"
      "that call changed."};
  std::string boardFile;
  std::vector<std::string> calls;
  bool json = false;
  boardsim::TextOptions text;
  app.add_option("--board", boardFile, "TOML board description, applied over the default board (see the README)")
      ->type_name("FILE");
  app.add_option("--call", calls, "a call to make after DriverEntry; repeatable, run in order")
      ->type_name("\"OP ARGS\"")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--json", json, "one JSON document instead of the tables (every key is in the README)");
  app.add_flag("--trace", text.Trace, "every board access in order; an EC transaction after the access ending it");
  app.add_flag("--descriptors", text.Descriptors, "the descriptors: after the catalogue, or under each item call");
  app.footer(boardsim::kCallSyntax);
  // Every refusal names the tool, CLI11's own included.
  app.failure_message([](const CLI::App* self, const CLI::Error& e) {
    return "boardsim: " + CLI::FailureMessage::simple(self, e);
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    // CLI11 gives each kind of refusal its own code; a command line that
    // cannot be used exits 1, as a bad call or board file does.
    app.exit(e);
    return 1;
  }

  try {
    boardsim::Options options;
    if (!boardFile.empty()) options.BoardFile = boardFile;
    options.Trace = text.Trace;
    for (const std::string& call : calls) options.Calls.push_back(boardsim::ParseCall(call));
    const boardsim::Outcome outcome = boardsim::Simulate(options);
    if (json)
      std::cout << boardsim::ToJson(outcome, text.Trace).dump(2) << "\n";
    else
      boardsim::PrintText(outcome, text, std::cout);
    return 0;
  } catch (const std::exception& e) {
    // Bad calls and board files, and a driver image that cannot be loaded.
    std::cerr << "boardsim: " << e.what() << "\n";
    return 1;
  }
}
