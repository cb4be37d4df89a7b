// Build-time generator: compresses every file of the built page folder into one Brotli stream
// each and writes them as C++ source, so the program never reads its page from disk.
//
//   make_asset_table <page folder> <output .cpp>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string key;
    std::vector<std::uint8_t> stored;
    std::size_t size = 0;
};

// The page declares a 22-bit window for every stream; quality does not change the format.
constexpr int kWindowBits = 22;

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()) + 16);
    std::size_t size = out.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, input.size(),
                              input.data(), &size, out.data()) == BROTLI_FALSE) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::string c_string_literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            static const char* digits = "01234567";
            out += '\\';
            out += digits[(c >> 6) & 7];
            out += digits[(c >> 3) & 7];
            out += digits[c & 7];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string render(const std::vector<Entry>& entries) {
    std::ostringstream out;
    out << "// Generated from the built page folder; do not edit.\n"
           "#include <array>\n\n#include \"store/asset_table.hpp\"\n\n"
           "namespace qorvi::store {\nnamespace {\n\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "alignas(8) constexpr std::uint8_t stream_" << i << "[] = {";
        for (std::size_t b = 0; b < entries[i].stored.size(); ++b) {
            out << (b % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(entries[i].stored[b])
                << ',';
        }
        out << "\n};\n\n";
    }
    out << "constexpr std::array<EmbeddedAsset, " << entries.size() << "> assets{{\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "    {" << c_string_literal(entries[i].key) << ", stream_" << i << ", "
            << entries[i].size << "},\n";
    }
    out << "}};\n\n}  // namespace\n\n"
           "std::span<const EmbeddedAsset> embedded_page_assets() { return assets; }\n\n"
           "}  // namespace qorvi::store\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_asset_table <page folder> <output .cpp>\n";
        return 2;
    }
    try {
        const fs::path root = fs::canonical(argv[1]);
        std::vector<Entry> entries;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (!item.is_regular_file()) {
                continue;
            }
            Entry entry;
            entry.key = '/';
            entry.key += fs::relative(item.path(), root).generic_string();
            const auto bytes = read_file(item.path());
            entry.size = bytes.size();
            entry.stored = compress(bytes);
            entries.push_back(std::move(entry));
        }
        if (std::none_of(entries.begin(), entries.end(),
                         [](const Entry& e) { return e.key == "/index.html"; })) {
            std::cerr << "make_asset_table: " << root << " has no index.html\n";
            return 1;
        }
        // The table is searched by binary search on the key.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });

        const std::string text = render(entries);
        const fs::path out_path(argv[2]);
        if (fs::exists(out_path)) {
            const auto old = read_file(out_path);
            if (std::string(old.begin(), old.end()) == text) {
                return 0;
            }
        }
        std::ofstream(out_path, std::ios::binary) << text;
        for (const auto& e : entries) {
            std::cout << "  " << e.key << ": " << e.size << " -> " << e.stored.size() << " bytes\n";
        }
    } catch (const std::exception& error) {
        std::cerr << "make_asset_table: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
