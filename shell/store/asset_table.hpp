#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvi::store {

// Leaves new elements uninitialised: a decoded file overwrites every byte anyway, and zeroing a
// buffer first would cost as much as a good part of the decode.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;  // default-initialise: no zeroing for bytes
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using Bytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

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
    [[nodiscard]] std::optional<Bytes> lookup(std::string_view key) const;

    [[nodiscard]] std::span<const EmbeddedAsset> entries() const { return entries_; }

private:
    std::span<const EmbeddedAsset> entries_;
};

// Decodes a whole Brotli stream that must yield exactly `size` bytes.
std::optional<Bytes> brotli_decode(std::span<const std::uint8_t> stored, std::size_t size);

// The page's files, generated from the built page folder.
std::span<const EmbeddedAsset> embedded_page_assets();

}  // namespace qorvi::store
