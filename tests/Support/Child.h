#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <functional>

// Work in a process of its own, which a test may kill at any moment.

namespace Support {

using Clock = std::chrono::steady_clock;

/// Runs `work` in a child process, which is killed after `delay` unless it has ended by then; one that ends must have
/// succeeded, or been killed on purpose (SIGKILL): a crash of its own fails. Gives how long the child ran, up to the
/// end of `work`.
inline Clock::duration runInChild(const std::function<bool()>& work, Clock::duration delay) {
    int done[2];
    EXPECT_EQ(pipe(done), 0);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const char byte = work() ? 1 : 0;
        _exit(write(done[1], &byte, 1) == 1 && byte == 1 ? 0 : 1);
    }
    close(done[1]);
    pollfd reply{.fd = done[0], .events = POLLIN, .revents = 0};
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
    const timespec timeout{.tv_sec = nanoseconds / 1'000'000'000, .tv_nsec = nanoseconds % 1'000'000'000};
    const bool finished = ppoll(&reply, 1, &timeout, nullptr) == 1;
    const Clock::duration length = Clock::now() - start;
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(done[0]);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    return length;
}

}  // namespace Support
