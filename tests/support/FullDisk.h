// Runs a piece of a test where writing runs out of room, in a child process.
//
// The child mounts a 64 KiB tmpfs on a fresh folder inside a mount namespace of its own (as
// root, or through an unprivileged user namespace), so writes past 64 KiB fail with ENOSPC as
// on a full disk; nothing outside the child sees the mount. Where the system allows neither,
// the child limits the size of the files it writes instead (RLIMIT_FSIZE, with SIGXFSZ ignored),
// so a write past the limit fails with EFBIG: the same failure path through the library. The
// body gets the folder and the limit in bytes and returns "" when all its checks held, else a
// description of the first that failed.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace pxtest {

struct FullDiskResult {
    std::string failure;  // "" when the body's checks held
    std::string method;   // "tmpfs" or "file size limit"
};

namespace detail {

inline bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// In the child: a private mount namespace with a small tmpfs on `folder`.
inline bool mountSmallTmpfs(const std::string& folder, size_t bytes) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return false;
    }
    // Keep the mount from propagating to the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

}  // namespace detail

inline FullDiskResult RunWithFullDisk(const std::string& folder,
                                      const std::function<std::string(const std::string&, size_t)>& body) {
    constexpr size_t kRoom = 64 * 1024;
    ::mkdir(folder.c_str(), 0700);
    int fds[2];
    if (::pipe(fds) != 0) return {"pipe failed", ""};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return {"fork failed", ""};
    if (pid == 0) {
        ::close(fds[0]);
        std::string method = "tmpfs";
        if (!detail::mountSmallTmpfs(folder, kRoom)) {
            method = "file size limit";
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = kRoom;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const std::string report = method + "\n" + body(folder, kRoom);
        const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == ssize_t(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the child did not finish", ""};
    const size_t nl = report.find('\n');
    if (nl == std::string::npos) return {"no report from the child", ""};
    return {report.substr(nl + 1), report.substr(0, nl)};
}

}  // namespace pxtest
