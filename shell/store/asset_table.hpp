#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qorvi::store {

// One page file as the build stored it: a Brotli stream and the size it decodes to.
struct EmbeddedAsset {
    std::string_view key;  // "/" + path in the page folder, compared byte for byte
    std::span<const std::uint8_t> stored;
    std::size_t size = 0;
};

// Read-only map from asset key to compressed page file. Shared by reference for the whole run;
// it keeps no decoded copies, so every lookup decodes anew.
class AssetTable {
public:
    // Entries must be sorted by key (the generator writes them so).
    explicit AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}

    [[nodiscard]] const EmbeddedAsset* find(std::string_view key) const;

    // The decoded file, or nothing when the key is absent or its stream does not decode to
    // exactly the recorded size.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;

    [[nodiscard]] std::span<const EmbeddedAsset> entries() const { return entries_; }

private:
    std::span<const EmbeddedAsset> entries_;
};

// Decodes a whole Brotli stream that must yield exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored,
                                                       std::size_t size);

// The page's files, generated from the built page folder.
std::span<const EmbeddedAsset> embedded_page_assets();

}  // namespace qorvi::store
