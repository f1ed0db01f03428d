// A folder of its own under the system's temporary folder.
#include "headless/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace headless {

ScratchDir::ScratchDir(const std::string& name) {
    std::random_device entropy;
    // Unique across the folders made at once, in this program or another, and across
    // runs: the folder is made only where none is, and a name that is taken is drawn
    // again.
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(entropy()));
        std::error_code error;
        if (std::filesystem::create_directory(path_, error)) return;
        if (error) {
            std::fprintf(stderr, "cannot make %s: %s\n", path_.string().c_str(), error.message().c_str());
            std::abort();
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path_ / name;
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        std::abort();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return file.string();
}

}  // namespace headless
