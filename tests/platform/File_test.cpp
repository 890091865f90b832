// CFile, CStdioFile, CSharedFile and the global memory blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pxvision/platform/PxFile.h"

namespace {

// A private temporary folder, removed with its files at the end of the test.
class FileTest : public ::testing::Test {
protected:
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer. If it fails, the assertion skips the test body, but TearDown still runs, with m_dir
    // empty.
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/pxv_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        m_dir = tmpl;
    }
    // rmdir removes only an empty folder, so the files go first. A file that a test has already
    // deleted just makes unlink fail, which is ignored.
    void TearDown() override {
        for (const std::string& f : m_files) unlink(f.c_str());
        rmdir(m_dir.c_str());
    }
    // Registers the name for TearDown; a file created in the folder without this call would keep
    // the folder from being removed. The result is a copy, so later calls that reallocate m_files
    // do not affect it.
    std::string path(const char* name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(FileTest, WriteSeekReadAndLength) {
    const std::string p = path("data.bin");
    {
        CFile f;
        ASSERT_TRUE(
            f.Open(p.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
        f.Write("0123456789", 10);
        EXPECT_EQ(f.GetLength(), 10u);
        // Four bytes before the end of ten is position 6. Only four of the eight requested bytes
        // are left, and the zeroed buffer supplies the terminator for the string comparison.
        EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
        char buf[8] = {};
        EXPECT_EQ(f.Read(buf, 8), 4u) << "a short read at the end returns what there is";
        EXPECT_STREQ(buf, "6789");
        EXPECT_EQ(f.Read(buf, 8), 0u);
        // The position is still 10 here, beyond the new end, so SeekToEnd has to use the shortened
        // length.
        f.SetLength(3);
        EXPECT_EQ(f.SeekToEnd(), 3u);
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    CFile again(p.c_str(), CFile::modeRead);
    EXPECT_EQ(again.GetLength(), 3u);
    EXPECT_STREQ(again.GetFileName(), "data.bin");
    // Without modeNoTruncate, modeCreate empties an existing file; with it, it keeps the data.
    CFile keep;
    ASSERT_TRUE(keep.Open(p.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(keep.GetLength(), 3u);
}

TEST_F(FileTest, OpenFailuresReportTheirCause) {
    const std::string existing = path("exists");
    { CFile f(existing.c_str(), CFile::modeCreate | CFile::modeWrite); }
    struct Case {
        std::string name;
        UINT flags;
        int cause;
    };
    // A missing parent folder reports the same cause as a missing file, while a path that goes
    // through a regular file is a bad path. These names bypass path() because none of the opens
    // may create anything.
    const Case cases[] = {
        {m_dir + "/missing", CFile::modeRead, CFileException::fileNotFound},
        {m_dir + "/no/such/dir/file", CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound},
        {existing + "/below_a_file", CFile::modeRead, CFileException::badPath},
        {m_dir, CFile::modeWrite, CFileException::accessDenied},
        {existing, CFile::modeCreatePrivate | CFile::modeWrite, CFileException::accessDenied},
        {"", CFile::modeRead, CFileException::badPath},
    };
    for (const Case& c : cases) {
        CFile f;
        CFileException error;
        EXPECT_FALSE(f.Open(c.name.c_str(), c.flags, &error)) << c.name;
        EXPECT_EQ(error.m_cause, c.cause) << c.name;
        EXPECT_FALSE(f.IsOpen());
    }
    try {
        // A constructor has no result to return, so it throws with the cause that Open would
        // report. FAIL records the failure and returns instead of throwing, so the handler below
        // cannot hide it.
        CFile f((m_dir + "/missing").c_str(), CFile::modeRead);
        FAIL() << "the constructor must raise";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_STREQ(e.m_strFileName, (m_dir + "/missing").c_str());
    }
}

TEST_F(FileTest, OperationsOnClosedFilesAndRemovalRaise) {
    CFile f;
    char c;
    EXPECT_THROW(f.Read(&c, 1), CFileException);
    EXPECT_THROW(f.Write(&c, 1), CFileException);
    EXPECT_THROW(f.GetLength(), CFileException);
    try {
        CFile::Remove((m_dir + "/never_there").c_str());
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
    const std::string p = path("gone");
    { CFile w(p.c_str(), CFile::modeCreate | CFile::modeWrite); }
    CFile::Remove(p.c_str());
    // access returns 0 while the name exists, so a nonzero result shows the file is gone.
    EXPECT_NE(access(p.c_str(), F_OK), 0);
}

TEST_F(FileTest, StdioFileReadsLinesWithoutEndings) {
    const std::string p = path("lines.txt");
    {
        CStdioFile w(p.c_str(), CFile::modeCreate | CFile::modeWrite);
        // Covers both line endings, an empty line and a last line without an ending. The empty
        // line must still count as read, so the loop below stops on ReadString's result and not on
        // empty text.
        w.WriteString("one\ntwo\r\n\nlast");
    }
    CStdioFile r(p.c_str(), CFile::modeRead);
    CString line;
    std::vector<std::string> got;
    while (r.ReadString(line)) got.push_back(line.str());
    EXPECT_EQ(got, std::vector<std::string>({"one", "two", "", "last"}));
}

TEST(SharedFileTest, GrowsAcrossStepsAndReadsBack) {
    // With steps of 16 bytes, the first write of 30 needs two steps and the full 100 bytes need
    // seven, so the second write has to grow a block that already holds data.
    CSharedFile f(GMEM_MOVEABLE, 16);
    std::vector<BYTE> data(100);
    // The cast keeps the low eight bits: index 37 gives 259, stored as 3. As 7 is odd, no two of
    // the 100 bytes are equal, so a misplaced byte shows up.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    f.Write(data.data(), 30);
    f.Write(data.data() + 30, 70);
    EXPECT_EQ(f.GetLength(), 100u);
    EXPECT_EQ(f.GetPosition(), 100u);
    f.SeekToBegin();
    std::vector<BYTE> back(120);
    EXPECT_EQ(f.Read(back.data(), 120), 100u);
    back.resize(100);
    EXPECT_EQ(back, data);
}

TEST(SharedFileTest, WritingPastTheEndZeroFillsTheGap) {
    CSharedFile f;
    f.Write("ab", 2);
    // Seeking past the end is allowed; the write then extends the file. Bytes 2 to 5 become zero
    // and z lands at 6, which gives length 7.
    f.Seek(6, CFile::begin);
    f.Write("z", 1);
    ASSERT_EQ(f.GetLength(), 7u);
    EXPECT_EQ(0, memcmp(f.GetBuffer(), "ab\0\0\0\0z", 7));
    EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
    // The length 7 plus this offset exceeds a signed 64-bit value, so the sum must be refused and
    // not wrap.
    EXPECT_THROW(f.Seek(0x7FFFFFFFFFFFFFFFLL, CFile::end), CFileException);
    EXPECT_EQ(f.GetPosition(), 7u) << "a refused seek keeps the position";
}

TEST(SharedFileTest, DetachHandsOverExactlyTheLengthAndEmptiesTheFile) {
    CSharedFile f(GMEM_MOVEABLE | GMEM_DDESHARE, 4096);
    f.Write("hello", 5);
    // The block may have grown by 4096 bytes, but the detached one measures just the five written.
    // The caller now owns the handle and frees it at the end of the test.
    HGLOBAL h = f.Detach();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 5u);
    const void* p = GlobalLock(h);
    EXPECT_EQ(0, memcmp(p, "hello", 5));
    GlobalUnlock(h);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("x", 1);  // the file is usable again, with a block of its own
    EXPECT_EQ(f.GetLength(), 1u);

    // Reading a block through SetHandle, then giving it back with Detach.
    CSharedFile reader;
    // FALSE forbids growth: the five bytes can be read, but a write at the end would need a sixth.
    reader.SetHandle(h, FALSE);
    char buf[5];
    EXPECT_EQ(reader.Read(buf, 5), 5u);
    EXPECT_EQ(0, memcmp(buf, "hello", 5));
    reader.SeekToEnd();
    EXPECT_THROW(reader.Write("!", 1), CFileException) << "growth not allowed";
    // The same handle comes back, so a single GlobalFree releases the block.
    EXPECT_EQ(reader.Detach(), h);
    GlobalFree(h);
}

TEST(SharedFileTest, GlobalBlocksZeroFillAndResize) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 64u);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    // The handle stays the same but the memory may move, so the pointer is fetched again with a
    // new lock. Byte 199 lies in the added part, which GMEM_ZEROINIT clears.
    ASSERT_EQ(GlobalReAlloc(h, 200, GMEM_ZEROINIT), h) << "the handle survives a resize";
    EXPECT_EQ(GlobalSize(h), 200u);
    p = static_cast<const BYTE*>(GlobalLock(h));
    EXPECT_EQ(p[199], 0);
    GlobalUnlock(h);
    // A null result means the block was freed; on failure the handle itself would come back.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

}  // namespace
