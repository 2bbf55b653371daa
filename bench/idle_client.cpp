// Benchmark: the idle client. The headless client is started on the sample install and left
// in the main menu with no input and no connection; after it settles, its share of a core and
// the wake-ups of all its threads (context switches) are read from /proc over 10 s of real
// time (VELMOR_IDLE_SECONDS), next to the targets: under 0.5% of a core, at most 25 wake-ups a
// second. It runs twice: with the menu music (as a player has it) and with "Music=off", so
// that the share of the music's synthesis shows. VELMOR_IDLE_CLIENT names another client
// binary to measure (an older build, say).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTargetCorePercent = 0.5;
constexpr double kTargetWakeUpsPerSecond = 25;
constexpr int kSettleSeconds = 3;  // start-up and the intro are not idle

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// CPU time (ns, from each thread's schedstat) and context switches of every thread.
struct Usage {
    std::uint64_t cpuNs = 0;
    std::uint64_t switches = 0;
    int threads = 0;
};

Usage Sample(pid_t pid) {
    Usage usage;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        ++usage.threads;
        std::istringstream schedstat(ReadFile(task.path() / "schedstat"));
        std::uint64_t ns = 0;
        schedstat >> ns;
        usage.cpuNs += ns;
        std::istringstream status(ReadFile(task.path() / "status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                usage.switches += std::strtoull(line.substr(line.find(':') + 1).c_str(), nullptr, 10);
        }
    }
    return usage;
}

// The client with its settings, logs and runtime files in `work`, its output in client.out.
pid_t StartClient(const std::string& binary, const fs::path& work) {
    for (const char* dir : {"run", "logs", "config"}) fs::create_directories(work / dir);
    const std::string install = (work / "install").string();
    const std::string out = (work / "client.out").string();
    const std::string runtime = (work / "run").string();
    const std::string logs = (work / "logs").string();
    const std::string config = (work / "config").string();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("VELMOR_LOGDIR", logs.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::execl(binary.c_str(), binary.c_str(), "--headless", "--install", install.c_str(), nullptr);
    ::_exit(127);
}

void BM_IdleMainMenu(benchmark::State& state) {
    const char* chosen = std::getenv("VELMOR_IDLE_CLIENT");
    const std::string binary = chosen != nullptr ? chosen : VELMOR_CLIENT_BINARY;
    const char* secondsSetting = std::getenv("VELMOR_IDLE_SECONDS");
    const int seconds = secondsSetting != nullptr ? std::max(std::atoi(secondsSetting), 1) : 10;
    const bool music = state.range(0) != 0;
    const fs::path work = fs::temp_directory_path() / ("velmor-idle-" + std::to_string(::getpid()));
    fs::create_directories(work / "install");
    datagen::WriteSampleInstall(datagen::Install(work / "install"));
    if (!music) std::ofstream(work / "install" / "qz.cfg", std::ios::app) << "Music=off\n";
    for (auto _ : state) {
        const pid_t pid = StartClient(binary, work);
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, WNOHANG) != 0) {
            state.SkipWithError(
                ("the client stopped during start-up: " + ReadFile(work / "client.out")).c_str());
            break;
        }
        const Usage before = Sample(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const Usage after = Sample(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        const double core = 100.0 * static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / wall;
        const double wakeUps = static_cast<double>(after.switches - before.switches) / wall;
        state.counters["core_pct"] = core;
        state.counters["core_pct_target"] = kTargetCorePercent;
        state.counters["wakeups_per_s"] = wakeUps;
        state.counters["wakeups_target"] = kTargetWakeUpsPerSecond;
        state.counters["threads"] = after.threads;
        std::printf(
            "idle client (music %s) over %.1f s: %.2f%% of a core (target under %.1f%%), %.1f wake-ups "
            "a second (target at most %.0f), %d threads\n",
            music ? "on" : "off", wall, core, kTargetCorePercent, wakeUps, kTargetWakeUpsPerSecond,
            after.threads);
    }
    std::error_code error;
    fs::remove_all(work, error);
}
BENCHMARK(BM_IdleMainMenu)
    ->ArgName("music")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
