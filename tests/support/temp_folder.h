#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    // Under the given folder instead (a memory-backed one for a test of thousands of writes,
    // each of which waits for the disk).
    explicit TempFolder(const std::string& under);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// The whole file as a string, for a test to compare (the program reads with readFileBytes).
// Throws EFileError("Cannot open file <path>") as the program's read does.
std::string readFileText(const std::string& path);
