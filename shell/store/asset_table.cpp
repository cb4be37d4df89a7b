#include "store/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace qorvi::store {

std::optional<Bytes> brotli_decode(std::span<const std::uint8_t> stored, std::size_t size) {
    // One byte more than expected, so a stream that decodes to more than its recorded size is
    // caught instead of being cut to fit.
    Bytes out(size + 1);
    std::size_t decoded = out.size();
    const auto result = BrotliDecoderDecompress(stored.size(), stored.data(), &decoded, out.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), key,
        [](const EmbeddedAsset& entry, std::string_view k) { return entry.key < k; });
    if (it == entries_.end() || it->key != key) {
        return nullptr;
    }
    return &*it;
}

std::optional<Bytes> AssetTable::lookup(std::string_view key) const {
    const EmbeddedAsset* entry = find(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return brotli_decode(entry->stored, entry->size);
}

}  // namespace qorvi::store
