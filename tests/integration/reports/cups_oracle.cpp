/*
 * Works out what the printer reports should say, from lpstat, lpoptions and the PPD files in the
 * server's folder. ExpectedDescription joins three sources: queue state from lpoptions,
 * resolution, trays, papers and duplex from QueuePpdFacts, and the default flag from
 * ExpectedPrinterOrder. The tools run with the caller's env, which therefore has to name the same
 * server as the program run. The PPD folder comes from TestEnv instead, so pointing env at another
 * cupsd does not move it.
 */
#include "cups_oracle.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace korvalen::test {
namespace {

// A "key=value" of `lpoptions -p Q` (values with blanks are quoted, none of the ones read here are).
std::string OptionValue(const std::string& options, const std::string& key) {
  std::smatch match;
  // The key must follow a blank or the start and end at "=", so "printer-state" does not pick up
  // "printer-state-reasons=idle". Group 1 is that separator, group 2 the value.
  if (std::regex_search(options, match, std::regex("(^| )" + key + "=([^ ]*)"))) return match[2];
  return {};
}

// Choice names of a PPD option, the human text where the PPD gives one ("*InputSlot Tray1/Tray 1: ...").
std::vector<std::string> PpdChoices(const std::string& ppd, const std::string& option) {
  std::vector<std::string> names;
  // "*InputSlot Tray1/Tray 1: ..." gives "Tray1" in group 1 and "Tray 1" in group 3.
  // "*DefaultInputSlot: Tray1" does not match, as the option name must come right after the star.
  const std::regex line("^\\*" + option + " ([^/:]+)(/([^:]*))?:");
  std::istringstream in(ppd);
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    if (std::regex_search(text, match, line)) names.push_back(match[3].matched ? match[3] : match[1]);
  }
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

ExtraQueue::ExtraQueue(std::string name, const std::string& model, const std::vector<std::string>& extra,
                       std::map<std::string, std::string> env)
    : name_(std::move(name)), env_(std::move(env)) {
  // -E has to come after -p: there it enables the queue and lets it accept jobs, while before -p
  // it asks for encryption.
  std::vector<std::string> argv = {"lpadmin", "-p", name_, "-E", "-v", "file:///dev/null"};
  if (model == "raw") {
    argv.insert(argv.end(), {"-m", "raw"});
  } else {
    argv.insert(argv.end(), {"-P", model});
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  const ToolResult result = TryTool(argv, env_);
  // A failure is kept, not thrown, so a test has to check error() before it relies on the queue.
  if (result.exit_code != 0) error_ = "lpadmin failed: " + result.err;
}

ExtraQueue::~ExtraQueue() {
  if (error_.empty()) TryTool({"lpadmin", "-x", name_}, env_);
}

std::vector<std::string> ExpectedPrinterOrder(const std::map<std::string, std::string>& env) {
  const std::string default_line = TryTool({"lpstat", "-d"}, env).out;
  const std::string prefix = "system default destination: ";
  std::string default_name;
  // Without a default, lpstat prints a line that does not start with the prefix, and the name
  // stays empty.
  if (default_line.rfind(prefix, 0) == 0) default_name = default_line.substr(prefix.size());
  while (!default_name.empty() && default_name.back() == '\n') default_name.pop_back();
  std::vector<std::string> names;
  if (!default_name.empty()) names.push_back(default_name);
  std::istringstream in(TryTool({"lpstat", "-e"}, env).out);
  for (std::string name; std::getline(in, name);) {
    // The default is already at the front. A name with a slash is an instance saved by lpoptions,
    // not a queue.
    if (name != default_name && name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

PpdFacts QueuePpdFacts(const TestEnv& test_env, const std::string& name) {
  const std::filesystem::path ppd_file =
      std::filesystem::path(test_env.json().at("cups").at("ppd_dir").get<std::string>()) / (name + ".ppd");
  PpdFacts facts;
  if (!std::filesystem::exists(ppd_file)) return facts;
  const std::string ppd = ReadFile(ppd_file);
  facts.has_ppd = true;
  std::smatch match;
  // "600dpi" gives 600; a form such as "600x300dpi" does not match and leaves the 300 of PpdFacts.
  if (std::regex_search(ppd, match, std::regex("\\*DefaultResolution: (\\d+)dpi")))
    facts.dpi = std::stoi(match[1]);
  facts.trays = PpdChoices(ppd, "InputSlot");
  facts.papers = PpdChoices(ppd, "PageSize");
  // A PPD whose one choice is "None" does not count as duplex.
  facts.duplex = PpdChoices(ppd, "Duplex").size() > 1;
  return facts;
}

// Needs at least one queue on the server, since front() is taken of the order.
nlohmann::ordered_json ExpectedDescription(const TestEnv& test_env, const std::string& name,
                                           const std::map<std::string, std::string>& env) {
  const std::string options = TryTool({"lpoptions", "-p", name}, env).out;
  const std::string port = OptionValue(options, "device-uri");
  // For a queue lpoptions does not know the value is empty, and stoul throws.
  const unsigned type = static_cast<unsigned>(std::stoul(OptionValue(options, "printer-type")));
  const bool local = (type & 0x2) == 0;  // CUPS_PRINTER_REMOTE
  const PpdFacts ppd = QueuePpdFacts(test_env, name);
  // Keys keep this order, and the tests compare dumped text, so moving a key changes the
  // expectation. State 5 is the IPP value for a stopped printer.
  return nlohmann::ordered_json{
      {"name", name},
      {"isDefault", ExpectedPrinterOrder(env).front() == name},
      {"hRes", ppd.dpi},
      {"vRes", ppd.dpi},
      {"isLocal", local},
      {"isNetwork", !local},
      {"isShared", OptionValue(options, "printer-is-shared") == "true"},
      {"isConnected", OptionValue(options, "printer-state") != "5" &&
                          OptionValue(options, "printer-is-accepting-jobs") == "true" &&
                          OptionValue(options, "printer-state-reasons").find("offline") == std::string::npos},
      {"isBIDIEnabled", port.rfind("ipp", 0) == 0},
      {"trays", ppd.trays},
      // Papers are compared sorted: an IPP printer lists them in its own order.
      {"papers", ppd.has_ppd ? Sorted(ppd.papers) : std::vector<std::string>{"A4", "Legal", "Letter"}},
      {"portName", port},
      {"duplex", ppd.duplex}};
}

}  // namespace korvalen::test
