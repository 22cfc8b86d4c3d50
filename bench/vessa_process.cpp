// SPDX-License-Identifier: MIT
#include "vessa_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

// Spawns the program, waits for it and turns its exit status and resource usage into a ChildRun;
// an early return leaves `exited` false.
extern char** environ;

namespace vessa::bench {

ChildRun runVessa(const std::vector<std::string>& args)
{
    static const std::string program =
        std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/vessa";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    // Borrowed pointers: `args` and `program` must outlive the spawn call.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    // wait4 reports this child alone; RUSAGE_CHILDREN would give the largest peak among all
    // children waited for so far.
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux counts ru_maxrss in KiB: 2048 becomes 2097152 bytes.
    run.peakBytes = double(usage.ru_maxrss) * 1024;
    // Exit code 1 still counts as a finished run; 2 or death by a signal does not.
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) < 2;
    return run;
}

}  // namespace vessa::bench
