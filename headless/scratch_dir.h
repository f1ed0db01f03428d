// A folder of its own under the system's temporary folder for files that tests and
// benchmarks write; removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace headless {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file of that name in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace headless
