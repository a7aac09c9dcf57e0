// The installation history at a depot's scale. Modes:
//   history_bench --make FILE N   writes N attempts as the earlier one-line-per-record file,
//                                 one line each
//   history_bench --old FILE [--json|--report]
//                                 what --history, --history --json and the support report's
//                                 history section did before the database: read every line of
//                                 FILE, merge, sort, then print all (or the newest 20)
// run_history_bench.sh times these beside zozi-upgrade itself and `tail -n 50`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "install/HistoryFile.h"

namespace {

// An attempt as a run records it: three parts, a backup, versions as numbers.
nlohmann::json Attempt(long i, const char* result) {
  char id[24], time[64], ended[64], terminal[24];
  std::snprintf(id, sizeof id, "%016lx", 0x5a5a000000000000L + i);
  // One attempt every 15 minutes from 2023 on: 100,000 attempts are about three years.
  const long minutes = i * 15;
  const long day = minutes / 1440;
  std::snprintf(time, sizeof time, "20%02ld-%02ld-%02ldT%02ld:%02ld:07Z", 23 + day / 336, 1 + day % 336 / 28,
                1 + day % 28, minutes % 1440 / 60, minutes % 60);
  std::snprintf(ended, sizeof ended, "%.17s52Z", time);
  std::snprintf(terminal, sizeof terminal, "00710%05ld", i % 400);
  const bool final = std::strcmp(result, "started") != 0;
  nlohmann::json parts = nlohmann::json::array();
  const char* names[] = {"pretreatment.bin", "bootloader.bin", "firmware.bin"};
  for (int p = 0; p < 3; ++p)
    parts.push_back({{"part", std::to_string(p + 1) + "/3"},
                     {"name", names[p]},
                     {"result", final    ? "written"
                                : p == 0 ? "started"
                                         : "not started"},
                     {"code", final ? nlohmann::json("0") : nlohmann::json(nullptr)}});
  parts[0]["backup"] = std::string("/home/tech/backups/") + terminal + ".bak";
  nlohmann::json record = {
      {"attempt", id},
      {"time", time},
      {"user", "tech"},
      {"via", i % 5 == 0 ? "window" : "cli"},
      {"terminal", terminal},
      {"model", "710"},
      {"product", "VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0"},
      {"versionBefore", {{"firmware", "4.7.0"}, {"loader", "1.3.0"}}},
      {"versionAfter", final ? nlohmann::json{{"firmware", "4.7.1"}, {"loader", "1.3.0"}} : nlohmann::json()},
      {"package", "VESK710M_CrossCert_V1.2.3.ppu"},
      {"sha256", "52d0f6c63e263e774ae116f0c46c04b30cbb3dfa4e1b47b63f3f7a847292db85"},
      {"parts", parts},
      {"backups", {std::string("/home/tech/backups/") + terminal + ".bak"}},
      {"result", result},
      {"code", final ? nlohmann::json("0") : nlohmann::json(nullptr)}};
  if (final) record["ended"] = ended;
  if (!final)
    record["process"] = {
        {"pid", 4242}, {"boot", "148ce895-9188-4259-879b-cc4de00d01b5"}, {"comm", "zozi-upgrade"}};
  return record;
}

int Make(const char* path, long count) {
  std::ofstream out(path);
  const char* outcomes[] = {"success", "success",        "success", "failed",
                            "success", "not verifiable", "success", "interrupted"};
  // One line per attempt, its final record; one in a hundred ended without one (killed).
  for (long i = 0; i < count; ++i)
    out << Attempt(i, i % 100 == 99 ? "started" : outcomes[i % 8]).dump() << "\n";
  return out ? 0 : 1;
}

// The earlier program's reading: every line, then what it printed.
int Old(const char* path, const std::string& how) {
  int skipped = 0;
  std::vector<nlohmann::json> records = ReadHistoryLines(path, &skipped);
  if (how == "--json") {
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json& record : records) list.push_back(record);
    std::puts(list.dump(2).c_str());
  } else if (how == "--report") {
    for (size_t i = 0; i < records.size() && i < 20; ++i) std::puts(records[i].dump().c_str());
  } else {
    std::fputs(FormatHistoryTable(records).c_str(), stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) return Make(argv[2], std::atol(argv[3]));
  if (argc >= 3 && std::strcmp(argv[1], "--old") == 0) return Old(argv[2], argc > 3 ? argv[3] : "");
  std::fprintf(stderr, "usage: history_bench --make FILE N | --old FILE [--json|--report]\n");
  return 2;
}
