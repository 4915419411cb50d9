// SPDX-License-Identifier: GPL-3.0-or-later
// The main of a fuzz target in the usual build: every file of the folders (or the files) named
// goes once through the target's entry point, so that the seed corpus stays a test.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& input) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(input))
        return {input};
    for (const auto& entry : std::filesystem::directory_iterator(input))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

} // namespace

int main(int argc, char* argv[]) {
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& file : FilesOf(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                std::cerr << file.string() << ": cannot be read\n";
                return 1;
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++ran;
        }
    }
    std::cout << ran << " inputs ran\n";
    return ran > 0 ? 0 : 1; // an empty corpus tests nothing
}
