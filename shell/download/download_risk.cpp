#include "download/download_risk.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "common/text.hpp"

namespace qorvi::download {
namespace {

// Without the dot. What the desktops this program runs on, or the user's other machines, would
// run, install or hand to an interpreter when the file is opened.
constexpr std::array risky_extensions = std::to_array<std::string_view>({
    // Linux and other Unix desktops
    "desktop",
    "sh",
    "bash",
    "zsh",
    "csh",
    "ksh",
    "fish",
    "run",
    "appimage",
    "deb",
    "rpm",
    "flatpak",
    "flatpakref",
    "snap",
    "py",
    "pyw",
    "pl",
    "rb",
    "jar",
    // Windows
    "exe",
    "com",
    "scr",
    "pif",
    "cpl",
    "msi",
    "msp",
    "msix",
    "msixbundle",
    "appx",
    "appxbundle",
    "application",
    "bat",
    "cmd",
    "ps1",
    "psm1",
    "vbs",
    "vbe",
    "js",
    "jse",
    "wsf",
    "wsh",
    "hta",
    "lnk",
    "reg",
    "url",
    "msc",
    "cab",
    "chm",
    "jnlp",
    "appref-ms",
    "settingcontent-ms",
    "scf",
    // Disk images, which the desktop mounts with whatever programs they hold
    "iso",
    "img",
    "vhd",
    "vhdx",
    // macOS
    "app",
    "command",
    "pkg",
    "dmg",
});

constexpr std::array risky_types = std::to_array<std::string_view>({
    "application/x-desktop",
    "application/x-sh",
    "application/x-shellscript",
    "text/x-sh",
    "text/x-shellscript",
    "application/x-csh",
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-elf",
    "application/x-appimage",
    "application/vnd.appimage",
    "application/vnd.debian.binary-package",
    "application/x-debian-package",
    "application/x-rpm",
    "application/x-redhat-package-manager",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/x-python",
    "text/x-python",
    "text/x-python-script",
    "application/x-perl",
    "text/x-perl",
    "application/x-ruby",
    "text/x-ruby",
    "application/java-archive",
    "application/x-java-archive",
    "application/x-msdownload",
    "application/x-msdos-program",
    "application/x-dosexec",
    "application/x-ms-dos-executable",
    "application/x-ms-application",
    "application/vnd.ms-cab-compressed",
    "application/vnd.ms-htmlhelp",
    "application/x-java-jnlp-file",
    "application/x-iso9660-image",
    "application/x-cd-image",
    "application/x-raw-disk-image",
    "application/x-vhd-disk",
    "application/x-vhdx-disk",
    "application/vnd.microsoft.portable-executable",
    "application/x-ms-installer",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-bat",
    "application/x-msdos-batch",
    "application/hta",
    "application/x-apple-diskimage",
    "application/vnd.apple.installer+xml",
});

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool is_risky(std::string_view file_name, std::string_view declared_type) {
    // Desktops and shells ignore trailing dots and spaces on some systems; a name never keeps them
    // here, but the rule does not lean on that.
    while (!file_name.empty() && (file_name.back() == '.' || file_name.back() == ' ')) {
        file_name.remove_suffix(1);
    }
    const std::size_t dot = file_name.rfind('.');
    if (dot != std::string_view::npos &&
        listed(risky_extensions, lower(file_name.substr(dot + 1)))) {
        return true;
    }
    const std::string_view type = trim_blanks(declared_type.substr(0, declared_type.find(';')));
    return !type.empty() && listed(risky_types, lower(type));
}

}  // namespace qorvi::download
