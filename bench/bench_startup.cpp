// Start-up: time from spawning a process to the first frame of the app's sign-in screen, against a bare
// Qt Quick window with one text (bench_startup_bare). Both are run as separate processes, alternating, and the
// medians and their ratio are reported. bench/bench_startup.sh sets up the environment and both configurations.
//   VANTREL_STARTUP_APP, VANTREL_STARTUP_BARE   programs to compare (default: the ones of this build)
//   VANTREL_STARTUP_RUNS                        timed runs of each (default 15), after one warm-up run each
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

void reap(pid_t pid)
{
    // The program quits by itself after its report; one that hangs is killed.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

/// Milliseconds from spawn to the frame the program reports; none when it reports nothing within 30 s.
std::optional<double> timeToFirstFrame(const std::string &program)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        return std::nullopt;
    }

    std::string text;
    std::optional<double> result;
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    while (!result && Clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&fd, 1, int(std::max<long long>(1, left.count()))) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        const std::size_t at = text.find("first-frame-ns ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            const long long ns = std::atoll(text.c_str() + at + 15);
            result = double(ns - std::chrono::nanoseconds(start.time_since_epoch()).count()) / 1e6;
        }
    }
    close(out[0]);
    reap(pid);
    if (!result)
        std::fprintf(stderr, "%s reported no first frame\n", program.c_str());
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    const std::string app = setting("VANTREL_STARTUP_APP", VANTREL_STARTUP_APP_PATH);
    const std::string bare = setting("VANTREL_STARTUP_BARE", VANTREL_STARTUP_BARE_PATH);
    setenv("VANTREL_FIRST_FRAME_EXIT", "1", 1);

    // One untimed run of each, so both start from a warm file cache.
    if (!timeToFirstFrame(bare) || !timeToFirstFrame(app)) {
        state.SkipWithError("a program reported no first frame");
        return;
    }
    std::vector<double> bareMs;
    std::vector<double> appMs;
    bool bareFirst = true;
    for (auto _ : state) {
        // Alternate which goes first, so neither always follows the other's exit.
        std::optional<double> first = timeToFirstFrame(bareFirst ? bare : app);
        std::optional<double> second = timeToFirstFrame(bareFirst ? app : bare);
        if (!first || !second) {
            state.SkipWithError("a program reported no first frame");
            return;
        }
        const double b = bareFirst ? *first : *second;
        const double a = bareFirst ? *second : *first;
        bareMs.push_back(b);
        appMs.push_back(a);
        state.SetIterationTime(a / 1000);
        bareFirst = !bareFirst;
    }
    const double bareMedian = median(bareMs);
    const double appMedian = median(appMs);
    state.counters["bare_ms"] = bareMedian;
    state.counters["app_ms"] = appMedian;
    state.counters["ratio"] = appMedian / bareMedian;
    std::printf("startup (median of %zu alternating runs): bare window %.1f ms, app sign-in screen %.1f ms, "
                "ratio %.2f\n  bare: ",
                appMs.size(), bareMedian, appMedian, appMedian / bareMedian);
    for (double v : bareMs)
        std::printf(" %.0f", v);
    std::printf("\n  app:  ");
    for (double v : appMs)
        std::printf(" %.0f", v);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const int runs = std::max(1, std::atoi(setting("VANTREL_STARTUP_RUNS", "15").c_str()));
    benchmark::RegisterBenchmark("StartupToFirstFrame", BM_StartupToFirstFrame)
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
