// A private scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pxtest {

// Owns one folder for the object's lifetime. An empty path means the folder could not be made,
// which a test can check before it relies on file().
class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/pxv-data-XXXXXX";
        // mkdtemp fills in the X characters in place, so tmpl has to be a writable array and not a
        // pointer to a literal.
        const char* made = ::mkdtemp(tmpl);
        m_path = made ? made : "";
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        if (m_path.empty()) return;
        // Links are removed, never followed.
        ::nftw(
            m_path.c_str(),
            [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, so the handle is released; it also flushes, so it can
    // report an error that fwrite did not see.
    return std::fclose(f) == 0 && ok;
}

inline std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

inline long long fileLength(const std::string& path) {
    struct stat st;
    // -1 sets a missing file apart from an empty one, which gives 0.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The names in a folder, without "." and "..", in the folder's order.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

}  // namespace pxtest
