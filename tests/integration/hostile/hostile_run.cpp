/*
 * Runs the program under test through a Python wrapper that limits its memory, file size and
 * processor time, and describes what the run left on disk. A caller takes a Snapshot before and
 * after a run and hands both to Differences. StrayEntries looks into the private temporary folder,
 * which the snapshots skip, so together they cover the whole folder of the run. The runs of one
 * object share one home, and what one writes there the next one finds.
 */
#include "hostile_run.h"

#include <unistd.h>

#include <sstream>
#include <system_error>

#include "common/url_escape.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace korvalen::test {

// The settings folder exists as after the program's first run, which makes it.
HostileRun::HostileRun() : env_(ProgramEnvironment(temp_)) {
  fs::create_directories(settings_file().parent_path());
  fs::permissions(settings_file().parent_path(), fs::perms::owner_all);
}

BoundedResult HostileRun::Run(const std::vector<std::string>& arguments, const Limits& limits) {
#if defined(__SANITIZE_ADDRESS__)
  // The wrapper takes zero as no limit and leaves RLIMIT_AS alone. The other two limits still
  // apply.
  const std::uint64_t address_space = 0;
#else
  const std::uint64_t address_space = limits.address_space;
#endif
  // Python sets the limits between fork and exec and reports the child's peak resident size last, on
  // stdout. An ignored SIGXFSZ stays ignored across exec, so an over-long write fails with EFBIG.
  std::vector<std::string> argv = {
      "/usr/bin/python3",
      "-c",
      "import resource, signal, subprocess, sys\n"
      "space, fsize, cpu = (int(v) for v in sys.argv[1:4])\n"
      "def limit():\n"
      "    if space: resource.setrlimit(resource.RLIMIT_AS, (space, space))\n"
      "    resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))\n"
      "    resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu))\n"
      "    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
      "code = subprocess.run(sys.argv[4:], preexec_fn=limit).returncode\n"
      "print('\\n' + str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss), flush=True)\n"
      "sys.exit(code if code >= 0 else 128 - code)\n",
      std::to_string(address_space),
      std::to_string(limits.file_size),
      std::to_string(limits.cpu_seconds),
      ProgramPath().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.env = env_;
  options.timeout = std::chrono::seconds(180);  // a guard against a hang, not a measure
  // A program killed by signal 9 has the return code -9, which the wrapper turns into 128 + 9 =
  // 137, so it cannot be confused with a regular exit of 0 or 1.
  BoundedResult result{RunProcess(argv, options)};
  // The search starts before the final line break and finds the one in front of the number. The
  // output "abc", line break, "51200", line break has 10 bytes: the search from 8 stops at 3, the
  // number is read from 4 on, and the output is cut back to "abc". With empty output the start
  // position wraps around, but the search finds nothing.
  const std::size_t last = result.process.out.rfind('\n', result.process.out.size() - 2);
  if (!result.process.out.empty() && last != std::string::npos) {
    result.max_rss_kib = std::stol(result.process.out.substr(last + 1));
    result.process.out.resize(last == 0 ? 0 : last);
  }
  return result;
}

BoundedResult HostileRun::PrintJob(const std::string& url, const Limits& limits) {
  return Run({"korvalenvi:" + PercentEncode(url)}, limits);
}

fs::path HostileRun::settings_file() const {
  return home() / ".config" / "Korvalen for Linux" / "zelt5.config";
}

fs::path HostileRun::private_temp() const {
  // This has to be the name the program gives its folder, since Snapshot skips only this path and
  // would report a folder of another name as added.
  return temp_ / "tmp" / ("korvalen-" + std::to_string(::geteuid()));
}

std::map<std::string, std::string> HostileRun::Snapshot() const {
  std::map<std::string, std::string> entries;
  const fs::path skip = private_temp();
  for (auto it = fs::recursive_directory_iterator(temp_.path()); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& path = it->path();
    if (path == skip) {
      it.disable_recursion_pending();
      continue;
    }
    // The link itself is described and not its target, so a file replaced by a link shows up as a
    // change.
    const fs::file_status status = fs::symlink_status(path);
    std::ostringstream line;
    line << "mode " << std::oct << static_cast<unsigned>(status.permissions()) << std::dec;
    if (fs::is_symlink(status)) {
      line << " link to " << fs::read_symlink(path).string();
    } else if (fs::is_regular_file(status)) {
      // The modification time reveals a file rewritten with the same size. Folders get no time, as
      // entries added or removed in them are listed anyway.
      line << " file of " << fs::file_size(path) << " bytes, modified "
           << fs::last_write_time(path).time_since_epoch().count();
    } else if (fs::is_directory(status)) {
      line << " folder";
    } else {
      line << " special";
    }
    entries[path.string()] = line.str();
  }
  return entries;
}

std::string HostileRun::Differences(const std::map<std::string, std::string>& before,
                                    const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [path, what] : before) {
    auto now = after.find(path);
    if (now == after.end())
      out += "removed " + path + "\n";
    else if (now->second != what)
      out += "changed " + path + ": " + what + " -> " + now->second + "\n";
  }
  for (const auto& [path, what] : after)
    if (!before.contains(path)) out += "added " + path + ": " + what + "\n";
  return out;
}

std::vector<std::string> HostileRun::StrayEntries() const {
  std::vector<std::string> stray;
  const fs::path folder = private_temp();
  std::error_code error;
  // A run that never made its temporary folder has no strays, while iterating over a missing
  // folder would throw.
  if (!fs::exists(folder, error)) return stray;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::file_status status = fs::symlink_status(entry.path());
    const fs::path resolved = fs::weakly_canonical(entry.path());
    const fs::path relative = resolved.lexically_relative(fs::weakly_canonical(folder));
    // Any link is reported by its own type, wherever it points. The path test catches what
    // resolves elsewhere: relative to /t/a, the path /t/b is "../b", which begins with "..".
    if (!(fs::is_regular_file(status) || fs::is_directory(status)) || relative.empty() ||
        *relative.begin() == "..")
      stray.push_back(entry.path().string());
  }
  return stray;
}

}  // namespace korvalen::test
