// px::OpenRegularFile and px::SafeFileWriter: what loaders may open, and writes that never
// destroy the file they replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "pxvision/platform/PxSafeFile.h"
#include "tests/data/DataTestDir.h"
#include "tests/support/FullDisk.h"

namespace {

using pxtest::ScratchDir;

using pxtest::namesIn;

// Every case is judged by the same four results: the return value, the reason text, the error
// number and whether the CFile is open afterwards.
TEST(OpenRegularFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
    ScratchDir dir;
    ASSERT_TRUE(pxtest::writeFile(dir.file("plain"), "abc"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);  // no writer: a blocking open hangs
    ::mkdir(dir.file("folder").c_str(), 0700);
    // The link's target is relative, so it resolves against the folder that holds the link, not
    // the working directory.
    ASSERT_EQ(::symlink("plain", dir.file("link").c_str()), 0);

    // `opens` drives both the return value and IsOpen, so a refused path must also leave the CFile
    // closed. An opened one must give an empty reason and error 0.
    struct Case {
        std::string path;
        bool opens;
        const char* reason;
        int osError;
    } cases[] = {
        {dir.file("plain"), true, "", 0},
        {dir.file("link"), true, "", 0},  // a link to a regular file is that file
        {dir.file("pipe"), false, "is a named pipe", EINVAL},
        {dir.file("folder"), false, "is a directory", EISDIR},
        {"/dev/null", false, "is a device", EINVAL},
        {dir.file("missing"), false, "No such file or directory", ENOENT},
        {"", false, "No such file or directory", ENOENT},
    };
    for (const Case& c : cases) {
        CFile file;
        // Declared inside the loop, so a refusal's text or number cannot carry over into the next
        // case.
        std::string reason;
        int err = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(px::OpenRegularFile(file, c.path.c_str(), &reason, &err), c.opens) << c.path;
        // Five seconds is far more than an open needs, so a slow machine passes but an open that
        // waited on the pipe does not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
        EXPECT_EQ(err, c.osError) << c.path;
        EXPECT_EQ(file.IsOpen(), c.opens) << c.path;
        if (c.opens) {
            // Reads block again (the descriptor is not left non-blocking) and see the bytes.
            char buf[4] = {};
            // Asking for 4 bytes of a 3-byte file must give the short count 3. The untouched
            // fourth byte stays zero and ends the string for the next check.
            EXPECT_EQ(file.Read(buf, 4), 3u);
            EXPECT_EQ(std::string(buf), "abc");
            EXPECT_EQ(file.GetFilePath(), c.path.c_str());
        }
    }
}

TEST(SafeFileWriter, CommitReplacesTheTargetKeepingItsRightsAndLinks) {
    ScratchDir dir;
    const std::string target = dir.file("out.txt");
    ASSERT_TRUE(pxtest::writeFile(target, "old contents"));
    // 0640 is neither the 0600 of a typical temporary file nor the 0644 a new file gets under
    // umask 022, so finding it later shows that the mode was carried over.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // Without root the chown would fail, so the ownership checks are skipped and the rest still
    // runs.
    const bool root = ::geteuid() == 0;  // root can keep another user's file theirs
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::symlink("out.txt", dir.file("alias").c_str()), 0);

    px::SafeFileWriter w;
    // Opened through the link, while the contents are checked under the target's own name.
    ASSERT_TRUE(w.Open(dir.file("alias").c_str()));
    w.Write("new", 3);
    EXPECT_EQ(pxtest::readFile(target), "old contents");  // untouched until the commit
    w.Commit();
    EXPECT_EQ(pxtest::readFile(target), "new");
    struct stat st, lst;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    // lstat looks at the link itself; stat would follow it and report a regular file either way.
    ASSERT_EQ(::lstat(dir.file("alias").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode)) << "the link is kept, the file it names replaced";
    EXPECT_EQ(namesIn(dir.path()).size(), 2u) << "no file left beside the target";

    // A name as long as the folder allows still leaves room for the new file beside it.
    const std::string longName = dir.file(std::string(NAME_MAX, 'n'));
    // The name already has NAME_MAX characters, so a temporary name made by adding a suffix to it
    // would be too long to create.
    EXPECT_TRUE(px::WriteFileAtomically(longName.c_str(), [](CFile& f) {
        f.Write("long", 4);
        return true;
    }));
    EXPECT_EQ(pxtest::readFile(longName), "long");
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);
}

// Three unfinished writes hit the same file: a writer destroyed early, a callback returning false
// and a callback that throws. The contents are read once after all three, so damage by any of them
// shows there.
TEST(SafeFileWriter, AbortAndFailedWritesLeaveTheTargetAsItWas) {
    ScratchDir dir;
    const std::string target = dir.file("keep.bin");
    ASSERT_TRUE(pxtest::writeFile(target, "precious"));
    {
        px::SafeFileWriter w;
        ASSERT_TRUE(w.Open(target.c_str()));
        w.Write("partial", 7);
    }  // destroyed without a commit
    EXPECT_FALSE(px::WriteFileAtomically(target.c_str(), [](CFile& f) {
        f.Write("half", 4);
        return false;
    }));
    std::string reason;
    // The exception must not escape the call: it becomes a false return, and its ENOSPC becomes
    // the reason text.
    EXPECT_FALSE(px::WriteFileAtomically(
        target.c_str(),
        [](CFile& f) -> bool { throw CFileException(CFileException::diskFull, ENOSPC); },
        &reason));
    EXPECT_EQ(reason, std::strerror(ENOSPC));
    EXPECT_EQ(pxtest::readFile(target), "precious");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"keep.bin"});

    // A folder cannot be replaced; a missing folder cannot be written into.
    EXPECT_FALSE(px::WriteFileAtomically(dir.path().c_str(), [](CFile&) { return true; }, &reason));
    // `reason` still held the disk-full text from the earlier call, so this match also shows that
    // a new failure replaces it.
    EXPECT_EQ(reason, std::strerror(EISDIR));
    EXPECT_FALSE(px::WriteFileAtomically(dir.file("no/such").c_str(), [](CFile&) { return true; }));
}

TEST(SafeFileWriter, FullDiskLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    // The checks run in a callback that reports its first failure as text; an empty string means
    // that all of them passed.
    const auto result = pxtest::RunWithFullDisk(dir.file("small"), [](const std::string& folder,
                                                                       size_t room) -> std::string {
        const std::string target = folder + "/data.bin";
        if (!px::WriteFileAtomically(target.c_str(), [](CFile& f) {
                f.Write("old", 3);
                return true;
            }))
            return "the small file could not be written";
        // Twice the room cannot fit, however large the disk is.
        const std::vector<char> big(room * 2, 'x');
        std::string reason;
        if (px::WriteFileAtomically(
                target.c_str(),
                [&](CFile& f) {
                    // The size is narrowed to a 32-bit UINT, so `room` has to stay below 2 GiB for
                    // the count to be right.
                    f.Write(big.data(), UINT(big.size()));
                    return true;
                },
                &reason))
            return "a write larger than the disk succeeded";
        if (reason.empty()) return "no reason given";
        if (pxtest::readFile(target) != "old") return "the old file was damaged";
        if (namesIn(folder).size() != 1) return "a temporary file was left behind";
        return "";
    });
    RecordProperty("full_disk", result.method);
    EXPECT_EQ(result.failure, "") << "(" << result.method << ")";
}

}  // namespace
