#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "download/blocked_notices.hpp"
#include "download/download_name.hpp"
#include "download/download_outcome.hpp"
#include "download/download_risk.hpp"

namespace qorvi::download {
namespace {

TEST(SafeFileName, ReducesHostileNamesToAPlainNameInTheFolder) {
    const struct {
        std::string suggested;
        std::string expected;
    } cases[] = {
        {"song.mp3", "song.mp3"},
        {"歌曲 (live).flac", "歌曲 (live).flac"},
        {"../../.profile", "profile"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"dir/sub\\name.txt", "name.txt"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"/", "download"},
        {"music/", "download"},
        {"...hidden", "hidden"},
        {" . .bashrc", "bashrc"},
        {"name.txt   ", "name.txt"},
        {"a.b.c", "a.b.c"},
        {std::string("nul\0byte.txt", 12), "nul_byte.txt"},
        {"tab\there\nnewline\x7f.txt", "tab_here_newline_.txt"},
        {"bad\xff\xfeutf8.txt", "bad__utf8.txt"},
        {"overlong\xc0\xaf.txt", "overlong__.txt"},
        {"surrogate\xed\xa0\x80.txt", "surrogate___.txt"},
        {"cut\xe6\xad", "cut__"},
        // C1 controls and the line and paragraph separators, which break a notice's line.
        {"next\xc2\x85line\xc2\x9b.txt", "next_line_.txt"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9.txt", "line_para_.txt"},
        // The bidirectional controls, each of which would show the name reordered:
        // "invoice\u202Efdp.sh" reads as "invoicehs.pdf".
        {"invoice\xe2\x80\xae"
         "fdp.sh",
         "invoice_fdp.sh"},
        {"a\xe2\x80\xaa"
         "b\xe2\x80\xab"
         "c\xe2\x80\xac"
         "d\xe2\x80\xad"
         "e.mp3",
         "a_b_c_d_e.mp3"},
        {"a\xe2\x81\xa6"
         "b\xe2\x81\xa7"
         "c\xe2\x81\xa8"
         "d\xe2\x81\xa9.mp3",
         "a_b_c_d_.mp3"},
        {"mark\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c.mp3", "mark___.mp3"},
        // Right-to-left letters are letters.
        {"أغنية.mp3", "أغنية.mp3"},
        {"\xe2\x80\xae"
         "leading.exe",
         "_leading.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_file_name(c.suggested), c.expected) << c.suggested;
    }
    // Every notice names the file by its safe name, so none shows a reordered one.
    const std::string shown = safe_file_name(
        "invoice\xe2\x80\xae"
        "fdp.sh");
    for (const auto& notice :
         {saved_notice(shown, true), failed_notice(shown), blocked_notice(shown, 3)}) {
        EXPECT_EQ(notice.body.find("\xe2\x80\xae"), std::string::npos) << notice.body;
        EXPECT_NE(notice.body.find("invoice_fdp.sh"), std::string::npos) << notice.body;
    }
}

TEST(SafeFileName, ShortensLongNamesOnACharacterBoundaryKeepingTheExtension) {
    const std::string ascii(300, 'a');
    EXPECT_EQ(safe_file_name(ascii), std::string(max_name_bytes, 'a'));
    EXPECT_EQ(safe_file_name(ascii + ".mp3"), std::string(max_name_bytes - 4, 'a') + ".mp3");
    EXPECT_EQ(safe_file_name(std::string(max_name_bytes, 'b')), std::string(max_name_bytes, 'b'));

    // 音 is three bytes: 65 of them fit in the 196 bytes left beside ".mp3", not 66.
    std::string wide;
    for (int i = 0; i < 100; ++i) {
        wide += "音";
    }
    const std::string shortened = safe_file_name(wide + ".mp3");
    EXPECT_EQ(shortened, wide.substr(0, std::size_t{65} * 3) + ".mp3");
    EXPECT_LE(shortened.size(), max_name_bytes);

    // An "extension" too long to be one is cut with the rest.
    const std::string long_tail = "x." + std::string(250, 'e');
    EXPECT_EQ(safe_file_name(long_tail), long_tail.substr(0, max_name_bytes));
    // What is left, numbered and hidden as a temporary file, stays within the 255-byte limit.
    EXPECT_LE(temporary_name_template(numbered_name(safe_file_name(ascii), max_name_number)).size(),
              255U);
}

TEST(NumberedName, PutsTheNumberBeforeTheLastExtension) {
    const struct {
        std::string name;
        unsigned n;
        std::string expected;
    } cases[] = {
        {"song.mp3", 0, "song.mp3"},
        {"song.mp3", 1, "song (1).mp3"},
        {"song.mp3", 12, "song (12).mp3"},
        {"archive.tar.gz", 2, "archive.tar (2).gz"},
        {"README", 1, "README (1)"},
        {"歌.flac", 3, "歌 (3).flac"},
        {"a.", 1, "a (1)."},
        {"x.y.z", 1, "x.y (1).z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numbered_name(c.name, c.n), c.expected) << c.name << " " << c.n;
    }
}

TEST(TemporaryName, IsHiddenBesideTheFinalName) {
    EXPECT_EQ(temporary_name_template("song (1).mp3"), ".song (1).mp3.XXXXXX.part");
}

TEST(AnnouncedSize, ComesFromAPlainLengthOfAnUncompressedBody) {
    using Header = std::optional<std::string_view>;
    const struct {
        Header length;
        Header encoding;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"1234", std::nullopt, 1234},
        {" 1234 ", std::nullopt, 1234},
        {"0", std::nullopt, 0},
        {"18446744073709551615", std::nullopt, 18446744073709551615ULL},
        {"1234", "identity", 1234},
        {"1234", "Identity", 1234},
        {"1234", "", 1234},
        {"1234", "gzip", std::nullopt},
        {"1234", "br", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-5", std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt},
        {"12ab", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(announced_size(c.length, c.encoding), c.expected)
            << c.length.value_or("(none)") << " / " << c.encoding.value_or("(none)");
    }
}

TEST(Complete, OnlyWhenEveryAnnouncedByteArrived) {
    const struct {
        std::uint64_t received = 0;
        std::optional<std::uint64_t> announced;
        bool expected = false;
    } cases[] = {
        {1000, 1000, true},       {0, 0, true},        {500, 1000, false},
        {0, 1000, false},         {1001, 1000, false}, {0, std::nullopt, true},
        {77, std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_complete(c.received, c.announced), c.expected)
            << c.received << " of "
            << (c.announced ? std::to_string(*c.announced) : std::string("?"));
    }
}

TEST(DownloadNotice, SavedOnesOpenTheirFolderFailedOnesDoNot) {
    const auto saved = saved_notice("song (1).mp3", false);
    EXPECT_EQ(saved.summary, "下载完成");
    EXPECT_EQ(saved.body, "song (1).mp3");
    EXPECT_TRUE(saved.opens_folder);
    const auto failed = failed_notice("cut.bin");
    EXPECT_EQ(failed.summary, "下载失败");
    EXPECT_NE(failed.body.find("cut.bin"), std::string::npos);
    EXPECT_FALSE(failed.opens_folder);
}

TEST(DownloadNotice, ARiskyFileIsSavedWithAWarningABlockedOneIsNamed) {
    const auto risky = saved_notice("setup.exe", true);
    EXPECT_EQ(risky.summary, "下载完成");
    EXPECT_EQ(risky.body, "setup.exe\n" + std::string(risky_warning));
    EXPECT_TRUE(risky.opens_folder) << "the folder, which is all a notice ever opens";
    const auto blocked = blocked_notice("hostile.desktop");
    EXPECT_EQ(blocked.summary, "已阻止自动下载");
    EXPECT_EQ(blocked.body.rfind("hostile.desktop", 0), 0U) << blocked.body;
    EXPECT_FALSE(blocked.opens_folder) << "nothing was saved";
}

TEST(RiskyDownload, ByTheNameItIsSavedUnderOrTheTypeTheServerDeclared) {
    const struct {
        std::string name;
        std::string type;
        bool risky;
    } cases[] = {
        // Plain media and documents, whatever a server calls them.
        {"song.mp3", "audio/mpeg", false},
        {"song.flac", "application/octet-stream", false},
        {"cover.jpg", "", false},
        {"lyrics.txt", "text/plain; charset=utf-8", false},
        {"cut.bin", "application/octet-stream", false},
        {"README", "", false},
        {"archive.tar.gz", "application/gzip", false},
        {"run.sh.txt", "text/plain", false},
        {"mp3", "", false},
        // By name, on each platform, whatever the declared type says.
        {"hostile-download.desktop", "application/octet-stream", true},
        {"install.sh", "text/plain", true},
        {"x.bash", "", true},
        {"tool.py", "", true},
        {"Player.AppImage", "", true},
        {"player.deb", "", true},
        {"player.rpm", "", true},
        {"setup.exe", "", true},
        {"SETUP.EXE", "", true},
        {"song.mp3.exe", "audio/mpeg", true},
        {"setup.msi", "", true},
        {"run.bat", "", true},
        {"run.cmd", "", true},
        {"script.ps1", "", true},
        {"invoice.js", "", true},
        {"invoice.vbs", "", true},
        {"screen.scr", "", true},
        {"shortcut.lnk", "", true},
        {"player.jar", "", true},
        {"Player.dmg", "", true},
        {"Player.pkg", "", true},
        {"open.command", "", true},
        {"trailing.exe.", "", true},
        {"console.msc", "", true},
        {"setup.cab", "", true},
        {"help.chm", "", true},
        {"disc.iso", "application/octet-stream", true},
        {"disk.img", "", true},
        {"disk.vhd", "", true},
        {"disk.VHDX", "", true},
        {"start.jnlp", "", true},
        {"app.appref-ms", "", true},
        {"open.settingcontent-ms", "", true},
        {"explorer.scf", "", true},
        {"invoice_fdp.sh", "application/pdf", true},
        // By the declared type, whatever the name says.
        {"setup", "application/x-msdownload", true},
        {"song.mp3", "application/x-sh", true},
        {"song.mp3", "Application/X-Shellscript", true},
        {"player", "application/x-executable", true},
        {"entry", "application/x-desktop; charset=utf-8", true},
        {"player", " application/vnd.debian.binary-package ", true},
        {"player", "application/vnd.microsoft.portable-executable", true},
        {"app", "application/java-archive", true},
        {"setup", "application/x-ms-dos-executable", true},
        {"start", "application/x-java-jnlp-file", true},
        {"disc", "application/x-iso9660-image", true},
        {"help", "application/vnd.ms-htmlhelp", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_risky(c.name, c.type), c.risky) << c.name << " / " << c.type;
    }
}

TEST(DownloadSite, TheOriginOfTheAddressOrOfTheOneInsideABlob) {
    const struct {
        std::string address;
        std::string site;
    } cases[] = {
        {"https://cdn.example.com/dl/song.mp3?sig=1", "https://cdn.example.com"},
        {"http://127.0.0.1:47831/dl/a", "http://127.0.0.1:47831"},
        {"blob:https://music.example.com/0b7c-11", "https://music.example.com"},
        {"BLOB:http://127.0.0.1:47831/0b7c", "http://127.0.0.1:47831"},
        {"data:application/octet-stream,abc", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(download_site(c.address), c.site) << c.address;
    }
}

// Each row: a blocked download (its site, its name and when, in seconds), and the notice's body,
// or "" for none.
TEST(BlockedNotices, OnePerSiteAMinuteTheOthersCountedIntoTheNext) {
    const std::string plain = " 不是由您的点击开始的，未保存。";
    const auto more = [&](const char* name, int n) {
        return name + plain + "\n另有 " + std::to_string(n) + " 个来自该网站的自动下载也已阻止。";
    };
    const struct {
        const char* site;
        const char* name;
        double at;
        std::string body;
    } steps[] = {
        {"https://a", "1.mp3", 0, "1.mp3" + plain},
        {"https://a", "2.mp3", 0.2, ""},
        {"https://b", "x.exe", 0.3, "x.exe" + plain},  // another site is told at once
        {"https://a", "3.mp3", 59.9, ""},
        {"https://a", "4.mp3", 60, more("4.mp3", 2)},
        {"https://b", "y.exe", 61, "y.exe" + plain},
        {"https://a", "5.mp3", 60.5, ""},
        {"https://a", "6.mp3", 200, more("6.mp3", 1)},
        {"https://a", "7.mp3", 400, "7.mp3" + plain},  // quiet for over a minute: a plain one
        {"", "data.bin", 400, "data.bin" + plain},     // addresses of no origin are one site
        {"", "data2.bin", 401, ""},
    };
    BlockedNotices notices;
    const BlockedNotices::Clock::time_point start{std::chrono::hours(5)};
    for (const auto& step : steps) {
        const auto now = start + std::chrono::duration_cast<BlockedNotices::Clock::duration>(
                                     std::chrono::duration<double>(step.at));
        const auto notice = notices.blocked(step.site, step.name, now);
        EXPECT_EQ(notice ? notice->body : "", step.body) << step.name;
        if (notice) {
            EXPECT_EQ(notice->summary, blocked_summary);
            EXPECT_FALSE(notice->opens_folder);
        }
    }
}

TEST(BlockedNotices, ManySitesAtOnceEachToldOnce) {
    BlockedNotices notices;
    const BlockedNotices::Clock::time_point now{std::chrono::hours(5)};
    int told = 0;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t site = 0; site < BlockedNotices::remembered - 1; ++site) {
            told += notices.blocked("https://s" + std::to_string(site), "f", now) ? 1 : 0;
        }
    }
    EXPECT_EQ(told, static_cast<int>(BlockedNotices::remembered - 1));
}

}  // namespace
}  // namespace qorvi::download
