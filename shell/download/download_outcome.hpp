#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvi::download {

// The size the server announced for a download's body, from its Content-Length and
// Content-Encoding headers (absent headers as nothing). There is none when it gave no length or
// one that is not a plain decimal number, and none when the body was compressed on the way: the
// engine counts the bytes after decoding, so the two could not be compared.
std::optional<std::uint64_t> announced_size(std::optional<std::string_view> content_length,
                                            std::optional<std::string_view> content_encoding);

// Whether a download the engine reports finished really is: the engine also calls a transfer
// the server cut off "finished". Without an announced size only the transfer's own framing can
// tell, and the engine has already judged that.
bool is_complete(std::uint64_t received, std::optional<std::uint64_t> announced);

// What the user is told when a download ends.
struct DownloadNotice {
    std::string summary;
    std::string body;
    // Whether clicking it opens the folder the file is in.
    bool opens_folder = false;
};

// A `risky` file (see is_risky) is saved as any other, and the notice warns about opening it.
DownloadNotice saved_notice(std::string_view file_name, bool risky);
DownloadNotice failed_notice(std::string_view file_name);
// For a download that no gesture of the user's led to: nothing of it was written. `held_back`
// downloads of the same site were blocked before it without a notice of their own.
DownloadNotice blocked_notice(std::string_view file_name, unsigned held_back = 0);

inline constexpr std::string_view blocked_summary = "已阻止自动下载";
inline constexpr std::string_view risky_warning =
    "此类文件可能危害您的计算机，请确认来源可信后再打开。";

// Label of the notice's action that opens the folder.
inline constexpr std::string_view open_folder_label = "打开所在文件夹";

}  // namespace qorvi::download
