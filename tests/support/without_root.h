// Runs a piece of a test as an ordinary user, so file modes bind even when
// the suite runs as root (CI does): the body runs in a child process, which
// first drops to the "nobody" user and group when it is root. Expectations
// in the body count: the call is true when the child ended without a failure.
// Files the child must use belong to it only after giveToChild().
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace testsupport {

constexpr uid_t kNobody = 65534;

// The user the child runs as owns `path` and everything below it.
inline void giveToChild(const std::filesystem::path& path) {
    if (::geteuid() != 0) return;
    std::error_code ec;
    if (::lchown(path.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot chown " << path;
    if (!std::filesystem::is_directory(path, ec)) return;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (::lchown(it->path().c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot chown " << it->path();
}

inline bool runWithoutRoot(const std::function<void()>& body) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = ::fork();
    if (child == -1) return false;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
