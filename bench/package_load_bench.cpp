// Package loading speed and memory: LoadPpuPackage, and "ppu inspect" (the same load plus
// the DFU suffix CRC of every part and the report), against `openssl dgst -sha512` alone
// over the file (the limit: the SHA-512 of the signature is the slowest work of a load) and
// the openssl command-line pair that does the same cryptographic work (openssl enc -d
// -aes-256-cbc over the file plus openssl dgst -sha512 over it), on packages of 16, 128 and
// 512 MiB made here.
// Every measurement is a fresh process (this program re-run with --load), so its peak
// memory is its own; the file is read once beforehand so all runs see a warm page cache.
// The contenders run in turn, round after round, and each ratio is the median of the
// per-round ratios, so a busy moment of the machine hits both sides of it alike. Wall time
// is compared with the digest alone (the load uses two threads); CPU time (user + system)
// with the pair, which does the cryptographic work of the signature and the decryption; a
// further line compares it with the pair plus `openssl dgst -sha256`, since the load also takes
// the file's SHA-256 for the installation history in the same read.
// Before the sizes, the fixed costs of both sides: a load child that only reads its keys
// against `openssl dgst -sha512` of an empty file (program start, libraries, OpenSSL's
// start; the keys). At small sizes they are a large share of both wall times.
// Usage: package_load_bench [--dir DIR] [--runs N] [--keep] [--reference-loader BENCH] [--piece-kib K]...
//                           [SIZE_MIB...]
// (--reference-loader: the package_load_bench of an earlier build, run as a further contender;
// --piece-kib: a further contender that loads in pieces of K KiB, to compare with the loader's own)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "package/PackageCipher.h"
#include "package/PackageKeys.h"
#include "package/PackageLoader.h"
#include "package/PackageSignature.h"
#include "package/PackageWriter.h"
#include "package/PartBuilder.h"

namespace {

struct Sample {
  double seconds = 0;     // wall clock
  double cpuSeconds = 0;  // user + system time of the process
  long maxRssKib = 0;
  int exitCode = -1;
};

// A child's resident peak as the kernel reports it includes the memory of this program at
// the fork, so a load child states its own (VmHWM of its address space) on its output.
constexpr char kPeakLine[] = "peak-kib ";

// Runs a program to its end, its output read and thrown away; wall time, the child's own CPU
// time and its peak resident size (its own statement where it makes one).
Sample RunProcess(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  int out[2] = {-1, -1};
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char chunk[4096];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  Sample sample;
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.cpuSeconds = CpuSeconds(usage);
    const size_t peak = output.rfind(kPeakLine);
    sample.maxRssKib =
        peak == std::string::npos ? usage.ru_maxrss : std::atol(output.c_str() + peak + sizeof kPeakLine - 1);
    sample.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return sample;
}

// The samples of one contender over the rounds.
struct Series {
  std::vector<Sample> samples;
  long peakKib = 0;

  void Add(const Sample& s) {
    samples.push_back(s);
    peakKib = std::max(peakKib, s.maxRssKib);
  }
  double Cpu() const { return Median(Values(&Sample::cpuSeconds)); }
  double Wall() const { return Median(Values(&Sample::seconds)); }
  std::vector<double> Values(double Sample::*field) const {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.*field);
    return v;
  }
  // Round by round, so a busy moment of the machine hits both sides of a ratio alike.
  static double Ratio(const Series& a, const Series& b, double Sample::*field) {
    std::vector<double> v;
    for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
      v.push_back(a.samples[i].*field / b.samples[i].*field);
    return Median(v);
  }
  static double CpuRatio(const Series& a, const Series& b) { return Ratio(a, b, &Sample::cpuSeconds); }
  static double WallRatio(const Series& a, const Series& b) { return Ratio(a, b, &Sample::seconds); }
};

// The first three fields of /proc/loadavg: how busy the machine was.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string Hex(const uint8_t* data, size_t length) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", data[i]);
    text += two;
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

void WarmCache(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
  }
}

// Child mode: read the keys and stop; what a load costs before it touches a package.
int KeysChild(const std::string& keyFile, const std::string& publicKeyFile) {
  std::string error;
  return ConfigurePackageKeys(keyFile, publicKeyFile, &error) ? 0 : 2;
}

// Child mode: load one package with the keys from files, in pieces of `pieceKib` KiB (0: the
// loader's own); exit 0 when it was accepted.
int LoadChild(const std::string& package, const std::string& keyFile, const std::string& publicKeyFile,
              unsigned pieceKib) {
  std::string error;
  if (!ConfigurePackageKeys(keyFile, publicKeyFile, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  auto loaded = std::make_unique<PpuPackage>();
  PpuLoadOptions options;
  if (pieceKib > 0) options.pieces.pieceSize = size_t{pieceKib} << 10;
  const bool accepted =
      LoadPpuPackageDetailed(package, loaded.get(), nullptr, options) == PpuLoadStatus::Accepted;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%s%ld\n", kPeakLine, std::atol(line.c_str() + 6));
  return accepted ? 0 : 1;
}

std::string MakePackage(const std::string& dir, unsigned mib, const PackageKey& key,
                        const std::string& privatePem) {
  PartSpec spec;
  spec.fwVersion = 0x010203;
  spec.descriptor = "Cross cert list V1.2.3 pu";
  spec.payload = GeneratePayload(static_cast<size_t>(mib) * 1024 * 1024 - kBuiltHeaderSize - 16, mib);
  std::vector<uint8_t> part;
  std::string error;
  BuildDownloadFile(spec, &part, &error);
  const std::string catalog =
      R"({"Catalog version":"2","File list":[{"File name":"FW.BIN","Type":"Firmware"}]})";
  const std::vector<PpuMemberSource> members{{"catalog.json.enc", {catalog.begin(), catalog.end()}},
                                             {"FW.BIN.enc", std::move(part)}};
  const std::string path = dir + "/bench-" + std::to_string(mib) + "M.ppu";
  if (!WritePpuPackageFile(path, members, key, privatePem, &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if ((args.size() == 4 || args.size() == 5) && args[0] == "--load")
    return LoadChild(args[1], args[2], args[3], args.size() == 5 ? std::stoul(args[4]) : 0);
  if (args.size() == 3 && args[0] == "--keys-only") return KeysChild(args[1], args[2]);
  std::string dir = (std::filesystem::temp_directory_path() / "zozi-package-bench").string();
  int runs = 7;
  bool keep = false;
  // Another build of this benchmark, whose --load mode stands for an earlier loader.
  std::string referenceLoader;  // leave packages and keys in DIR, to profile a load by hand
  std::vector<unsigned> sizes;
  std::vector<unsigned> pieceKibs;  // further loads with pieces of these sizes, side by side
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir" && i + 1 < args.size()) {
      dir = args[++i];
    } else if (args[i] == "--reference-loader" && i + 1 < args.size()) {
      referenceLoader = args[++i];
    } else if (args[i] == "--piece-kib" && i + 1 < args.size()) {
      pieceKibs.push_back(static_cast<unsigned>(std::strtoul(args[++i].c_str(), nullptr, 10)));
    } else if (args[i] == "--keep") {
      keep = true;
    } else if (args[i] == "--runs" && i + 1 < args.size()) {
      runs = std::max(1, std::atoi(args[++i].c_str()));
    } else {
      sizes.push_back(static_cast<unsigned>(std::strtoul(args[i].c_str(), nullptr, 10)));
    }
  }
  if (sizes.empty()) sizes = {16, 128, 512};
  std::filesystem::create_directories(dir);

  std::fprintf(stderr, "making an RSA-4096 key pair and packages in %s ...\n", dir.c_str());
  RsaKeyPair pair;
  PackageKey key{};
  std::string error;
  if (!GenerateRsaKeyPair(kPackageKeyBits, &pair, &error) || !GeneratePackageKey(&key)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string keyFile = dir + "/bench.key", publicKeyFile = dir + "/bench-public.pem";
  WriteFile(keyFile, std::string(key.begin(), key.end()), 0600);
  WriteFile(publicKeyFile, pair.publicKeyPem, 0644);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();

  std::printf("%d rounds per size, median of each; CPU = user + system time of the process(es)\n", runs);
  std::printf("%u cores; load average at start: %s\n", std::thread::hardware_concurrency(),
              LoadAverage().c_str());
  {
    const std::string empty = dir + "/empty";
    WriteFile(empty, "", 0644);
    Series keys, bare;
    for (int r = 0; r < std::max(runs, 15); ++r) {
      keys.Add(RunProcess({self, "--keys-only", keyFile, publicKeyFile}));
      bare.Add(RunProcess({"openssl", "dgst", "-sha512", "-out", "/dev/null", empty}));
    }
    std::filesystem::remove(empty);
    std::printf(
        "fixed costs: keys only %.1f ms wall, %.1f ms cpu; openssl dgst of an empty file %.1f ms wall, %.1f "
        "ms "
        "cpu\n",
        keys.Wall() * 1e3, keys.Cpu() * 1e3, bare.Wall() * 1e3, bare.Cpu() * 1e3);
  }
  std::printf("%8s | %27s | %27s | %11s | %11s | %16s | %s\n", "", "wall s load/insp/dgst/pair",
              "cpu s load/insp/dgst/pair", "wall / dgst", "cpu / pair", "peak MiB (limit)", "load average");
  std::printf("%8s | %27s | %27s | %11s | %11s | %16s |\n", "", "", "", "load  insp", "load  insp", "load");
  for (unsigned mib : sizes) {
    const std::string package = MakePackage(dir, mib, key, pair.privateKeyPem);
    const std::optional<NameDigest> digest = ComputeNameDigest(PackageFileName(package));
    // The bench key is made for this run only, so it may stand on the command line.
    const std::string keyHex = Hex(key.data(), key.size()), ivHex = Hex(digest->data(), kPackageIvLength);
    WarmCache(package);
    Series load, pairs, digests, inspect, earlier, trios;
    std::vector<Series> pieced(pieceKibs.size());
    for (int r = 0; r < runs; ++r) {
      const Sample l = RunProcess({self, "--load", package, keyFile, publicKeyFile});
      const Sample dec = RunProcess({"openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", keyHex, "-iv",
                                     ivHex, "-in", package, "-out", "/dev/null"});
      const Sample dgst = RunProcess({"openssl", "dgst", "-sha512", "-out", "/dev/null", package});
      // The load also takes the file's SHA-256 for the history, in the same read.
      const Sample sha256 = RunProcess({"openssl", "dgst", "-sha256", "-out", "/dev/null", package});
      const Sample i =
          RunProcess({ZOZI_PPU_PATH, "inspect", "--key", keyFile, "--public-key", publicKeyFile, package});
      if (l.exitCode != 0 || dec.exitCode != 0 || dgst.exitCode != 0 || i.exitCode != 0 ||
          sha256.exitCode != 0) {
        std::fprintf(stderr, "a run failed for %s (load %d, enc %d, dgst %d, inspect %d)\n", package.c_str(),
                     l.exitCode, dec.exitCode, dgst.exitCode, i.exitCode);
        return 1;
      }
      load.Add(l);
      pairs.Add({dec.seconds + dgst.seconds, dec.cpuSeconds + dgst.cpuSeconds,
                 std::max(dec.maxRssKib, dgst.maxRssKib), 0});
      trios.Add({dec.seconds + dgst.seconds + sha256.seconds,
                 dec.cpuSeconds + dgst.cpuSeconds + sha256.cpuSeconds,
                 std::max({dec.maxRssKib, dgst.maxRssKib, sha256.maxRssKib}), 0});
      digests.Add(dgst);
      inspect.Add(i);
      if (!referenceLoader.empty())
        earlier.Add(RunProcess({referenceLoader, "--load", package, keyFile, publicKeyFile}));
      for (size_t k = 0; k < pieceKibs.size(); ++k)
        pieced[k].Add(
            RunProcess({self, "--load", package, keyFile, publicKeyFile, std::to_string(pieceKibs[k])}));
    }
    const double packageMib = static_cast<double>(std::filesystem::file_size(package)) / (1024.0 * 1024.0);
    std::printf(
        "%4u MiB | %6.3f %6.3f %6.3f %6.3f | %6.3f %6.3f %6.3f %6.3f | %5.2f %5.2f | %5.2f %5.2f | %6.1f "
        "(%6.1f) | "
        "%s\n",
        mib, load.Wall(), inspect.Wall(), digests.Wall(), pairs.Wall(), load.Cpu(), inspect.Cpu(),
        digests.Cpu(), pairs.Cpu(), Series::WallRatio(load, digests), Series::WallRatio(inspect, digests),
        Series::CpuRatio(load, pairs), Series::CpuRatio(inspect, pairs), load.peakKib / 1024.0,
        packageMib + 16, LoadAverage().c_str());
    std::printf(
        "         with openssl dgst -sha256 beside the pair (the same work): cpu %.3f s; load / it %.2f, "
        "insp / it %.2f\n",
        trios.Cpu(), Series::CpuRatio(load, trios), Series::CpuRatio(inspect, trios));
    if (!referenceLoader.empty()) {
      std::printf(
          "         earlier loader: wall %.3f s, cpu %.3f s; this load / earlier: wall %.2f, cpu %.2f; peak "
          "%.1f "
          "MiB\n",
          earlier.Wall(), earlier.Cpu(), Series::WallRatio(load, earlier), Series::CpuRatio(load, earlier),
          earlier.peakKib / 1024.0);
    }
    for (size_t k = 0; k < pieceKibs.size(); ++k)
      std::printf("         pieces of %u KiB: wall %.3f s, cpu %.3f s; wall / dgst %.2f, / this load %.2f\n",
                  pieceKibs[k], pieced[k].Wall(), pieced[k].Cpu(), Series::WallRatio(pieced[k], digests),
                  Series::WallRatio(pieced[k], load));
    std::fflush(stdout);
    if (!keep) std::filesystem::remove(package);
  }
  std::printf("ratios are medians of the per-round ratios (below 1 = faster than the reference)\n");
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  WipeMemory(key.data(), key.size());
  if (!keep) std::filesystem::remove(keyFile);
  return 0;
}
