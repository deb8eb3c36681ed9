/*
 * Gives a test a folder of its own under the system's temporary directory, which the constructor
 * makes and the destructor removes with whatever is in it. The other members turn a name relative
 * to that folder into a path through operator/, and then go straight to the disk, so they see what
 * the tested code left there.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Support {

/// A new, empty folder that goes away with this object. Names are relative to it.
class ScratchFolder {
public:
    ScratchFolder() : path_((std::filesystem::temp_directory_path() / "vandoral-XXXXXX").string()) {
        // mkdtemp overwrites the six X in place, so from here on path_ holds the name that was
        // really made.
        if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("cannot create " + path_);
    }
    // Two objects with one path would both remove the folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    bool has(const std::string& name) const { return std::filesystem::exists(*this / name); }

    /// Creates the folders on the way as well.
    void write(const std::string& name, std::string_view content) const {
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        std::ofstream(*this / name, std::ios::binary) << content;
    }

    std::string read(const std::string& name) const {
        std::ostringstream content;
        // A missing file reads as empty text, just as an empty one does; has() tells them apart.
        content << std::ifstream(*this / name, std::ios::binary).rdbuf();
        return content.str();
    }

    /// The names of the entries directly inside.
    std::set<std::string> names(const std::string& subfolder = ".") const {
        // A directory is listed in no fixed order; the set sorts the names, so that tests can
        // compare them in order.
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(*this / subfolder)) {
            result.insert(entry.path().filename().string());
        }
        return result;
    }

private:
    std::string path_;
};

}  // namespace Support
