/*
 * Checks the CPxFileUtil helpers: path functions, mostly through tables of inputs and expected
 * results, and file functions on real files in a ScratchDir. Drive paths with backslashes and
 * POSIX paths are both covered. Outputs are often preset to a marker such as "untouched", so that
 * a failing call can be seen to leave them alone. Since the environment belongs to the whole
 * process, the test that changes TMPDIR puts it back at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "pxvision/data/PxFileUtil.h"
#include "tests/data/DataTestDir.h"
#include "tests/support/FullDisk.h"

namespace {

using pxtest::ScratchDir;

TEST(FileUtil, PathParts) {
    struct {
        const char* path;
        // Trailing separators are dropped, doubled ones included, but the root stays "/". A drive
        // gives "c:" with or without a separator after it.
        const char* folder;
        const char* name;
        // Runs from the last dot of the last component and keeps the dot: a.tar.gz splits into
        // a.tar and .gz, while the dot in dir.x/name does not count. For .profile the whole name
        // is extension.
        const char* ext;
        const char* nameExt;
    } cases[] = {
        {"c:\\data\\img\\a.bmp", "c:\\data\\img", "a", ".bmp", "a.bmp"},
        {"c:\\data\\img\\\\a.bmp", "c:\\data\\img", "a", ".bmp", "a.bmp"},
        {"c:\\a.bmp", "c:", "a", ".bmp", "a.bmp"},
        {"c:a.bmp", "c:", "a", ".bmp", "a.bmp"},
        {"/home/u/a.tar.gz", "/home/u", "a.tar", ".gz", "a.tar.gz"},
        {"/a.bmp", "/", "a", ".bmp", "a.bmp"},
        {"rel/dir.x/name", "rel/dir.x", "name", "", "name"},
        {"noext", "", "noext", "", "noext"},
        {"dir\\", "dir", "", "", ""},
        {".profile", "", "", ".profile", ".profile"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CPxFileUtil::GetFileFolder(c.path), c.folder);
        EXPECT_EQ(CPxFileUtil::GetFileName(c.path), c.name);
        EXPECT_EQ(CPxFileUtil::GetFileExt(c.path), c.ext);
        EXPECT_EQ(CPxFileUtil::GetFileNameExt(c.path), c.nameExt);
    }
    EXPECT_EQ(CPxFileUtil::GetFileName(nullptr), "");
}

TEST(FileUtil, RelativePaths) {
    struct {
        // Read as a folder, with or without a trailing separator, while to names a file. From
        // c:\a\b to c:\a\c\d.txt the shared part is c:\a, so one ".." climbs out of b and c\d.txt
        // follows.
        const char* from;
        const char* to;
        // 0 where the two have no common start: different drives, or an absolute folder with a
        // relative file.
        int ok;
        const char* result;
    } cases[] = {
        {"c:\\a\\b", "c:\\a\\c\\d.txt", 1, "..\\c\\d.txt"},
        {"c:\\a", "c:\\a\\b.txt", 1, ".\\b.txt"},
        {"C:\\A\\", "c:\\a\\b.txt", 1, ".\\b.txt"},  // drive paths ignore case
        {"c:\\a\\b\\c", "c:\\x.txt", 1, "..\\..\\..\\x.txt"},
        {"c:\\a", "d:\\a\\b.txt", 0, ""},
        {"/home/u/a", "/home/u/b/c.txt", 1, "../b/c.txt"},
        {"/home/U", "/home/u/c.txt", 1, "../u/c.txt"},  // POSIX paths keep case
        {"/home/u", "/home/u/c.txt", 1, "./c.txt"},
        {"/x", "rel.txt", 0, ""},
        {"a/b", "a/c.txt", 1, "../c.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        CString out("untouched");
        // Both sides are reduced to true or false, so any nonzero return counts as success.
        EXPECT_EQ(CPxFileUtil::GetRelativePath(out, c.from, c.to) != 0, c.ok != 0);
        EXPECT_EQ(out, c.ok ? c.result : "untouched");
    }
    // A result that does not fit in the 512-character room is refused.
    const std::string longName = "/" + std::string(600, 'n');
    // The result would be "../" and 600 letters, 603 characters in all.
    CString out("untouched");
    EXPECT_EQ(CPxFileUtil::GetRelativePath(out, "/a", longName.c_str()), 0);
    EXPECT_EQ(out, "untouched");
}

TEST(FileUtil, RelativeTestAndAbsolutePaths) {
    // A drive or a leading separator of either kind makes a path absolute; the empty path counts
    // as relative.
    EXPECT_NE(CPxFileUtil::IsRelativePath("a\\b"), 0);
    EXPECT_NE(CPxFileUtil::IsRelativePath("../b"), 0);
    EXPECT_NE(CPxFileUtil::IsRelativePath(""), 0);
    EXPECT_EQ(CPxFileUtil::IsRelativePath("c:\\a"), 0);
    EXPECT_EQ(CPxFileUtil::IsRelativePath("\\a"), 0);
    EXPECT_EQ(CPxFileUtil::IsRelativePath("/a"), 0);

    struct {
        const char* folder;
        const char* path;
        // 0 for a path that is already absolute: it is refused, not copied to the output.
        int ok;
        // Each ".." cancels one folder. With the relative folder rel, the first ".." of ../../a
        // cancels rel and the second has nothing left to cancel, so it is kept: ../a. An absolute
        // folder drops the surplus instead.
        const char* result;
    } cases[] = {
        {"c:\\data\\img", "..\\x\\a.bmp", 1, "c:\\data\\x\\a.bmp"},
        {"c:\\data\\", ".\\a.bmp", 1, "c:\\data\\a.bmp"},
        {"c:\\data", "..\\..\\..\\a.bmp", 1, "c:\\a.bmp"},  // ".." stops at the root
        {"/home/u", "./a/../b.txt", 1, "/home/u/b.txt"},
        {"/", "../../a", 1, "/a"},
        {"rel", "../../a", 1, "../a"},
        {"c:\\data", "c:\\other\\a.bmp", 0, ""},
        {"/home/u", "/etc/passwd", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
        CString out("untouched");
        EXPECT_EQ(CPxFileUtil::GetAbsolutePath(out, c.folder, c.path), c.ok);
        EXPECT_EQ(out, c.ok ? c.result : "untouched");
    }
    const std::string longName(600, 'n');
    CString out("untouched");
    // Folder and name together would take 603 characters, and the refusal again leaves the output
    // alone.
    EXPECT_EQ(CPxFileUtil::GetAbsolutePath(out, "/a", longName.c_str()), 0);
    EXPECT_EQ(out, "untouched");
}

TEST(FileUtil, TempFolderFollowsTmpdir) {
    const char* old = std::getenv("TMPDIR");
    // Copied before the first setenv, which may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/scratch", 1);
    // The slash at the end is added when the variable lacks it.
    EXPECT_EQ(CPxFileUtil::GetTempFolder(), "/var/scratch/");
    // An empty value is treated like an unset one: both lead to /tmp/.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(CPxFileUtil::GetTempFolder(), "/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(CPxFileUtil::GetTempFolder(), "/tmp/");
    // If TMPDIR was not set at the start, the unsetenv above has already restored that state.
    if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST(FileUtil, SizeDeleteAndCopy) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A marker value, because a return of 0 alone would not tell a failed call from an empty file.
    DWORD high = 0xDEADBEEF;
    EXPECT_EQ(CPxFileUtil::GetFileSize(dir.file("missing").c_str(), &high), 0u);
    EXPECT_EQ(high, 0xDEADBEEFu);  // untouched when the file cannot be opened

    const std::string a = dir.file("a.bin");
    ASSERT_TRUE(pxtest::writeFile(a, std::string(1234, 'x')));
    EXPECT_EQ(CPxFileUtil::GetFileSize(a.c_str(), &high), 1234u);
    // The upper 32 bits of the size, so 0 for 1234 bytes; the marker must be overwritten on
    // success.
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(CPxFileUtil::GetFileSize(a.c_str(), nullptr), 1234u);

    const std::string b = dir.file("b.bin");
    ASSERT_TRUE(pxtest::writeFile(b, "old"));
    // A nonzero last argument forbids replacing an existing target, and 0 allows it. The bytes are
    // read back each time to show what really happened to the file.
    EXPECT_EQ(CPxFileUtil::CopyFileA(a.c_str(), b.c_str(), 1), 0);  // target exists
    EXPECT_EQ(pxtest::readFile(b), "old");
    EXPECT_EQ(CPxFileUtil::CopyFileA(a.c_str(), b.c_str(), 0), 1);
    EXPECT_EQ(pxtest::readFile(b), std::string(1234, 'x'));
    const std::string c = dir.file("c.bin");
    EXPECT_EQ(CPxFileUtil::CopyFileA(a.c_str(), c.c_str(), 1), 1);
    EXPECT_EQ(pxtest::readFile(c), std::string(1234, 'x'));
    // Opening the target for writing could empty the source before it is read, so the call must
    // fail with the length still at 1234.
    EXPECT_EQ(CPxFileUtil::CopyFileA(a.c_str(), a.c_str(), 0), 0);  // onto itself
    EXPECT_EQ(pxtest::fileLength(a), 1234);
    EXPECT_EQ(CPxFileUtil::CopyFileA(dir.file("missing").c_str(), c.c_str(), 0), 0);

    EXPECT_EQ(CPxFileUtil::DeleteFileA(c.c_str()), 1);
    EXPECT_EQ(pxtest::fileLength(c), -1);
    EXPECT_EQ(CPxFileUtil::DeleteFileA(c.c_str()), 0);
}

// A named pipe with no one at the other end: every call answers at once instead of waiting for
// a writer or reader that never comes.
TEST(FileUtil, NamedPipeNeverBlocks) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    DWORD high = 7;
    // A call that waited for the other end would hang the test here and not fail an expectation.
    EXPECT_EQ(CPxFileUtil::GetFileSize(pipe.c_str(), &high), 0u);
    _FILETIME c{}, a{}, w{};
    // Reading the times works without a peer, unlike setting them or copying.
    EXPECT_EQ(CPxFileUtil::GetFileTime(pipe.c_str(), c, a, w), 1);
    EXPECT_EQ(CPxFileUtil::SetFileTime(pipe.c_str(), c, a, w), 0);  // no reader: cannot open
    const std::string file = dir.file("f.bin");
    ASSERT_TRUE(pxtest::writeFile(file, "bytes"));
    // The pipe is tried as source and then as target; both copies must be refused.
    EXPECT_EQ(CPxFileUtil::CopyFileA(pipe.c_str(), dir.file("copy").c_str(), 0), 0);
    EXPECT_EQ(CPxFileUtil::CopyFileA(file.c_str(), pipe.c_str(), 0), 0);
}

// Copying over an existing file on a full disk: the copy fails and the file it would have
// replaced keeps its bytes; no partial copy is left.
TEST(FileUtil, CopyOntoAFileOnAFullDiskKeepsThatFile) {
    ScratchDir dir;
    const std::string big = dir.file("big.bin");
    ASSERT_TRUE(pxtest::writeFile(big, std::string(200 * 1024, 'b')));
    // The callback answers with a string: empty if all went well, otherwise the check that failed.
    // big.bin lies outside the folder it is given, so the copy has to bring all 200 KiB into it.
    const auto result = pxtest::RunWithFullDisk(
        dir.file("small"), [&big](const std::string& folder, size_t) -> std::string {
            const std::string target = folder + "/target.bin";
            if (!pxtest::writeFile(target, "old")) return "the target could not be written";
            if (CPxFileUtil::CopyFileA(big.c_str(), target.c_str(), 0)) return "copy succeeded";
            if (pxtest::readFile(target) != "old") return "the target was damaged";
            if (CPxFileUtil::CopyFileA(big.c_str(), (folder + "/new.bin").c_str(), 1))
                return "new copy succeeded";
            // target.bin is the one name allowed; a second would be new.bin or some temporary file
            // of the failed copies.
            if (pxtest::namesIn(folder).size() != 1) return "a partial copy was left behind";
            return "";
        });
    // Puts the way the full disk was produced into the test report.
    RecordProperty("full_disk", result.method);
    EXPECT_EQ(result.failure, "") << "(" << result.method << ")";
}

TEST(FileUtil, FileTimesIn100nsSince1601) {
    EXPECT_EQ(px::FileTimeFromUnix(0, 0), 116444736000000000ULL);
    // One second adds 10,000,000 ticks, and 250 ns adds two whole ticks of 100 ns; the remaining
    // 50 ns are dropped.
    EXPECT_EQ(px::FileTimeFromUnix(1, 250), 116444736010000002ULL);
    // One second before the start of 1601 gives 0 and does not wrap round to a huge unsigned
    // value.
    EXPECT_EQ(px::FileTimeFromUnix(-11644473601LL, 0), 0u);

    ScratchDir dir;
    const std::string f = dir.file("t.txt");
    ASSERT_TRUE(pxtest::writeFile(f, "t"));
    auto ft = [](ULONGLONG v) {
        return _FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
    };
    auto ticks = [](const _FILETIME& t) {
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
        return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    };
    // 2020-01-02 03:04:05.1234567 UTC and one day later.
    const ULONGLONG access = px::FileTimeFromUnix(1577934245, 123456700);
    // 86,400 seconds times 10,000,000 ticks make one day.
    const ULONGLONG write = access + 864000000000ULL;
    _FILETIME created{}, a = ft(access), w = ft(write);
    EXPECT_EQ(CPxFileUtil::SetFileTime(f.c_str(), created, a, w), 1);
    _FILETIME c2{}, a2{}, w2{};
    ASSERT_EQ(CPxFileUtil::GetFileTime(f.c_str(), c2, a2, w2), 1);
    EXPECT_EQ(ticks(a2), access);
    EXPECT_EQ(ticks(w2), write);
    // The bound lies in September 2020, after both times just set, so neither of them can pass for
    // the creation time.
    EXPECT_GT(ticks(c2), px::FileTimeFromUnix(1600000000, 0));  // created just now

    // A zero time leaves that time as it was.
    _FILETIME zero{}, w3 = ft(write + 10000000);
    // Only the write time moves, by 10,000,000 ticks or one second; the zero access time must not
    // be stored as the year 1601.
    EXPECT_EQ(CPxFileUtil::SetFileTime(f.c_str(), created, zero, w3), 1);
    ASSERT_EQ(CPxFileUtil::GetFileTime(f.c_str(), c2, a2, w2), 1);
    EXPECT_EQ(ticks(a2), access);
    EXPECT_EQ(ticks(w2), write + 10000000);

    EXPECT_EQ(CPxFileUtil::GetFileTime(dir.file("missing").c_str(), c2, a2, w2), 0);
    EXPECT_EQ(CPxFileUtil::SetFileTime(dir.file("missing").c_str(), c2, a2, w2), 0);
}

}  // namespace
