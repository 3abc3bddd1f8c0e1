/*
 * Gives a test its own folder to write source files into and reads files back as raw bytes. file()
 * just builds a path, write() creates the file and returns that path, and files() serves both the
 * tests and the destructor, which empties the folder with it.
 */
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder per test under the build folder, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = std::string(KV_TEST_BINARY_DIR) + "/scratchXXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in a zero
        // byte.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data()) ? buf.data() : "";
    }
    ~ScratchDir() {
        // rmdir refuses a folder that still has entries, so the files go first.
        for (const std::string& f : files())
            std::remove((path_ + "/" + f).c_str());
        rmdir(path_.c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(file(name), std::ios::binary);
        out << bytes;
        return file(name);
    }
    // Names of the entries now in the folder.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(path_.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
