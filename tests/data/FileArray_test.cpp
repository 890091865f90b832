/*
 * Exercises CPxFileArray, a stack of byte blocks kept in a file, by comparing what its calls
 * report with what is really on disk. A test gives the array a base folder, and the array works in
 * a numbered file inside a per-user folder below it; userFolder predicts that folder and counterOf
 * reads the number back. MessageCapture collects the boxes shown when an array cannot open. The
 * ScratchDir is declared before the arrays, so that they are destroyed first and delete their
 * files while the folder still exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pxvision/data/PxFileArray.h"
#include "pxvision/platform/PxMessageBox.h"
#include "tests/data/DataTestDir.h"

namespace {

using pxtest::ScratchDir;

// Captures the message boxes shown during its lifetime.
class MessageCapture {
public:
    // SetMessageSink hands back the sink it replaces, and the destructor reinstalls it, so nested
    // captures must end in reverse order. The lambda holds this, so the object has to outlive its
    // own sink.
    MessageCapture() {
        m_previous = px::SetMessageSink(
            [this](const char* text, const char*) { m_texts.push_back(text ? text : ""); });
    }
    ~MessageCapture() { px::SetMessageSink(m_previous); }
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    px::MessageSink m_previous;
    std::vector<std::string> m_texts;
};

// The block stack's folder of the user running the test (or of another user id).
std::string userFolder(const std::string& base, uid_t uid = ::geteuid()) {
    return base + "/PxFileArray-" + std::to_string(uid);
}

// Parses the text after the last slash: a path ending in /PxFileArray-1000/7 gives 7.
int counterOf(const CPxFileArray& a) {
    const std::string p = a.GetPath().str();
    return std::atoi(p.substr(p.rfind('/') + 1).c_str());
}

std::string block(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

TEST(FileArray, StackOfBlocksAndFileLength) {
    ScratchDir dir;
    CPxFileArray a(dir.path().c_str());
    ASSERT_EQ(a.IsOpen(), 1);
    const std::string path = a.GetPath().str();
    // rfind with start position 0 can only match at index 0, which makes it a prefix test.
    EXPECT_EQ(path.rfind(userFolder(dir.path()) + "/", 0), 0u) << path;
    EXPECT_EQ(pxtest::fileLength(path), 0);

    std::string b10 = block('a', 10), b20 = block('b', 20), b5 = block('c', 5);
    a.AddTail(b10.data(), 10);
    a.AddTail(b20.data(), 20);
    a.AddTail(b5.data(), 5);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(pxtest::fileLength(path), 35);
    // GetTail returns a new array that the caller owns, hence the unique_ptr with delete[]. The
    // block stays on the stack until RemoveTail.
    std::unique_ptr<BYTE[]> tail(a.GetTail());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail.get()), 5), b5);

    a.RemoveTail();
    // Removing a block also shortens the file: 35 - 5 = 30, which leaves the 20-byte block as the
    // tail.
    EXPECT_EQ(pxtest::fileLength(path), 30);
    tail.reset(a.GetTail());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail.get()), 20), b20);

    // Appending after a read goes to the end, not over the block just read.
    a.AddTail(b5.data(), 5);
    EXPECT_EQ(pxtest::fileLength(path), 35);
    EXPECT_EQ(pxtest::readFile(path), b10 + b20 + b5);

    a.AddTail(nullptr, 0);  // an empty block counts
    EXPECT_EQ(a.GetCount(), 4);
    // The empty block can be fetched and removed like the others; its bytes are not looked at,
    // since there are none.
    tail.reset(a.GetTail());
    a.RemoveTail();
    EXPECT_EQ(a.GetCount(), 3);

    a.RemoveAll();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(pxtest::fileLength(path), 0);
    // An empty stack throws on both calls instead of returning null or doing nothing, and a
    // negative length is refused too.
    EXPECT_THROW(a.GetTail(), CInvalidArgException);
    EXPECT_THROW(a.RemoveTail(), CInvalidArgException);
    EXPECT_THROW(a.AddTail(b5.data(), -1), CInvalidArgException);
}

TEST(FileArray, NamesCountUpAndFilesGoAway) {
    ScratchDir dir;
    std::string firstPath;
    {
        CPxFileArray a(dir.path().c_str());
        CPxFileArray b(dir.path().c_str());
        ASSERT_TRUE(a.IsOpen() && b.IsOpen());
        EXPECT_EQ(counterOf(b), counterOf(a) + 1);
        firstPath = a.GetPath().str();
        EXPECT_EQ(pxtest::fileLength(firstPath), 0);

        // Re-creating replaces the file: the old one is deleted.
        b.AddTail(firstPath.data(), 3);
        // Copied before Create, because GetPath() names the new file afterwards.
        const std::string old = b.GetPath().str();
        EXPECT_EQ(b.Create(dir.path().c_str()), 1);
        EXPECT_EQ(b.GetCount(), 0);
        EXPECT_EQ(pxtest::fileLength(old), -1);
        EXPECT_NE(b.GetPath().str(), old);
    }
    EXPECT_EQ(pxtest::fileLength(firstPath), -1);  // destroyed with its array
}

TEST(FileArray, FolderIsPrivateAndTakenNamesAreSkipped) {
    ScratchDir dir;
    CPxFileArray a(dir.path().c_str());
    ASSERT_EQ(a.IsOpen(), 1);
    const std::string folder = userFolder(dir.path());
    struct stat st;
    // lstat describes the entry itself, so a link standing here would not pass on the strength of
    // its target's mode. The mask drops the file type bits and keeps the permissions.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(a.GetPath(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Names already taken (a file left by another process, a link planted to redirect the
    // writes) are stepped over: neither is opened, followed or truncated.
    const int n = counterOf(a);
    const std::string outside = dir.file("outside.txt");
    ASSERT_TRUE(pxtest::writeFile(outside, "outside"));
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/" + std::to_string(n + 1)).c_str()), 0);
    ASSERT_TRUE(pxtest::writeFile(folder + "/" + std::to_string(n + 2), "foreign"));
    CPxFileArray b(dir.path().c_str());
    ASSERT_EQ(b.IsOpen(), 1);
    // With a at n, the link at n + 1 and the foreign file at n + 2, the first free number is n +
    // 3.
    EXPECT_EQ(counterOf(b), n + 3);
    b.AddTail(outside.data(), 4);
    EXPECT_EQ(pxtest::readFile(outside), "outside");
    EXPECT_EQ(pxtest::readFile(folder + "/" + std::to_string(n + 2)), "foreign");
}

TEST(FileArray, UnsafeFolderIsRefused) {
    struct Setup {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain pointer. A failed ASSERT
        // inside one returns from the lambda only; the loop below still goes on to build the
        // array.
        void (*make)(const std::string& base, const std::string& folder);
    } setups[] = {
        {"folder open to others",
         [](const std::string&, const std::string& folder) {
             ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
             // mkdir filters its mode through the umask, so a separate chmod is needed to be sure
             // of 0777.
             ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
         }},
        {"link to another folder",
         [](const std::string& base, const std::string& folder) {
             const std::string target = base + "/elsewhere";
             ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
             ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
         }},
        {"folder of another owner",
         [](const std::string&, const std::string& folder) {
             ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
             // Giving a folder to another owner takes root. Other users get a folder with mode
             // 0755 instead, which must be refused for its permissions.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
             } else {
                 ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);  // not private either way
             }
         }},
        {"plain file in its place",
         [](const std::string&, const std::string& folder) {
             ASSERT_TRUE(pxtest::writeFile(folder, "x"));
         }},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        // A new folder for each pass, so that no setup meets what the previous one left.
        ScratchDir dir;
        s.make(dir.path(), userFolder(dir.path()));
        // Installed before the array is made, since the box is shown from its constructor.
        MessageCapture messages;
        CPxFileArray a(dir.path().c_str());
        EXPECT_EQ(a.IsOpen(), 0);
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_EQ(messages.texts()[0], "Error in CPxFileArray");
        // The file error names the path that could not be used, and why.
        char byte = 1;
        try {
            a.AddTail(&byte, 1);
            // Reached only if AddTail does not throw; the failure is recorded and the test goes
            // on.
            ADD_FAILURE() << "AddTail on an array that is not open";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_strFileName.str().rfind(userFolder(dir.path()) + "/", 0), 0u)
                << e.m_strFileName.str();
            EXPECT_EQ(e.m_cause, CFileException::accessDenied);
        }
        // Matters for the link setup: a file of that number in the link's target would show that
        // the link had been followed. In the other setups the folder does not exist, so the result
        // is -1 anyway.
        EXPECT_EQ(pxtest::fileLength(dir.path() + "/elsewhere/" + std::to_string(counterOf(a))),
                  -1);
    }
}

// Folders made by or for other users (the shared name of older versions, another user's
// own folder, even open to everyone) are no obstacle: each user has a folder of their own.
TEST(FileArray, FoldersOfOtherUsersAreNoObstacle) {
    ScratchDir dir;
    // The bare name and the folder of the next user id: neither is the one this user's array
    // needs.
    for (const std::string& planted : {dir.path() + "/PxFileArray", userFolder(dir.path(), ::geteuid() + 1)}) {
        ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    }
    MessageCapture messages;
    CPxFileArray a(dir.path().c_str());
    EXPECT_EQ(a.IsOpen(), 1);
    EXPECT_TRUE(messages.texts().empty());
}

// A second user uses the block stack in the same folder while the first holds its own: run as
// root, a child process takes another user id and opens, fills and reads an array there.
TEST(FileArray, ASecondUserWorksBesideTheFirst) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    ScratchDir dir;
    // mkdtemp makes the folder for its owner alone, so without this the child could not enter it.
    // The sticky bit stops users from removing each other's entries.
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);  // shared, as a temporary folder is
    CPxFileArray first(dir.path().c_str());
    ASSERT_EQ(first.IsOpen(), 1);
    first.AddTail("first", 5);
    // fork copies unwritten stdio buffers; flushing first keeps the same output from appearing
    // twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because setgid would be refused once setuid has given up root. The
        // child reports through exit codes, as a failed expectation would be recorded only in its
        // own memory. _exit skips destructors, so the child's copies of dir and first do not
        // delete the parent's files.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        CPxFileArray second(dir.path().c_str());
        if (!second.IsOpen()) ::_exit(11);
        if (second.GetPath().str().rfind(userFolder(dir.path(), 65534) + "/", 0) != 0) ::_exit(12);
        try {
            second.AddTail("second", 6);
            std::unique_ptr<BYTE[]> tail(second.GetTail());
            if (std::string(reinterpret_cast<char*>(tail.get()), 6) != "second") ::_exit(13);
        } catch (...) {
            ::_exit(14);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 not open, 12 path, 13 bytes, 14 raised";
    // Read after the child has ended, to show that its work left the first user's block alone.
    std::unique_ptr<BYTE[]> tail(first.GetTail());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail.get()), 5), "first");
}

TEST(FileArray, MissingParentAndDefaultTemporaryFolder) {
    ScratchDir dir;
    {
        MessageCapture messages;
        // Missing parents are not created: the array stays closed and shows one box.
        CPxFileArray a((dir.path() + "/no/such").c_str());
        EXPECT_EQ(a.IsOpen(), 0);
        EXPECT_EQ(messages.texts().size(), 1u);
    }
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; from here on old is only
    // tested for null.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", dir.path().c_str(), 1);
    {
        // A null base selects the temporary folder. The array is gone before TMPDIR is restored
        // below.
        CPxFileArray a(nullptr);
        EXPECT_EQ(a.IsOpen(), 1);
        EXPECT_EQ(a.GetPath().str().rfind(userFolder(dir.path()) + "/", 0), 0u);
    }
    if (old) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
