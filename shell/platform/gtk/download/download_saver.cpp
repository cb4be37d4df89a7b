#include "platform/gtk/download/download_saver.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/outcome.hpp"
#include "download/blocked_notices.hpp"
#include "download/download_name.hpp"
#include "download/download_outcome.hpp"
#include "download/download_risk.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {
namespace {

// A file this program made and removes again unless it is kept.
class OwnedFile {
public:
    OwnedFile() = default;
    explicit OwnedFile(std::string path) : path_(std::move(path)) {}
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    OwnedFile(OwnedFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            remove();
            path_ = std::exchange(other.path_, {});
        }
        return *this;
    }
    ~OwnedFile() { remove(); }

    void remove() {
        if (!path_.empty()) {
            g_unlink(path_.c_str());
            path_.clear();
        }
    }
    void keep() { path_.clear(); }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder != nullptr ? folder : g_get_home_dir();
}

std::string join(const std::string& folder, const std::string& name) {
    const GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    return path.get();
}

// Creates the first free numbered name for `name` in `folder`; the empty file holds it.
Outcome<std::pair<std::string, OwnedFile>> reserve_name(const std::string& folder,
                                                        const std::string& name) {
    for (unsigned n = 0; n <= download::max_name_number; ++n) {
        std::string candidate = download::numbered_name(name, n);
        std::string path = join(folder, candidate);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return std::pair{std::move(candidate), OwnedFile(std::move(path))};
        }
        if (errno != EEXIST) {
            return Failure{"cannot create " + path + ": " + g_strerror(errno)};
        }
    }
    return Failure{"no free name for " + name + " in " + folder};
}

Outcome<OwnedFile> create_temporary(const std::string& folder, const std::string& final_name) {
    const GCharPtr path(g_build_filename(
        folder.c_str(), download::temporary_name_template(final_name).c_str(), nullptr));
    const int fd = g_mkstemp_full(path.get(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Failure{std::string("cannot create a temporary file: ") + g_strerror(errno)};
    }
    close(fd);
    return OwnedFile(path.get());
}

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

// One download from its start to its end.
class DownloadSaver::Saving {
public:
    Saving(DownloadSaver& saver, WebKitDownload* download, bool asked_for)
        : saver_(saver), download_(WEBKIT_DOWNLOAD(g_object_ref(download))), asked_for_(asked_for) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(&Saving::on_decide), this);
        g_signal_connect(download, "failed", G_CALLBACK(&Saving::on_failed), this);
        g_signal_connect(download, "finished", G_CALLBACK(&Saving::on_finished), this);
    }
    Saving(const Saving&) = delete;
    Saving& operator=(const Saving&) = delete;
    Saving(Saving&&) = delete;
    Saving& operator=(Saving&&) = delete;
    ~Saving() { g_signal_handlers_disconnect_by_data(download_.get(), this); }

private:
    static gboolean on_decide(WebKitDownload* download, const gchar* suggested, gpointer self) {
        auto* saving = static_cast<Saving*>(self);
        if (!saving->asked_for_) {
            // Refused here rather than at its start, as only now is the name known to tell the
            // user; no destination was given, so nothing has been written.
            saving->blocked_ = true;
            WebKitURIRequest* request = webkit_download_get_request(download);
            const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
            if (const auto notice = saving->saver_.blocked_notices_.blocked(
                    download::download_site(uri != nullptr ? uri : ""),
                    download::safe_file_name(suggested != nullptr ? suggested : ""),
                    download::BlockedNotices::Clock::now())) {
                saving->saver_.notifications_.show(*notice, "");
            }
            webkit_download_cancel(download);
            return TRUE;
        }
        if (auto chosen = saving->choose_destination(suggested != nullptr ? suggested : "");
            !chosen) {
            saving->failed_ = true;
            webkit_download_cancel(download);
        }
        return TRUE;  // decided here; the engine's own choice would overwrite
    }

    Status choose_destination(const std::string& suggested) {
        folder_ = download_folder();
        name_ = download::safe_file_name(suggested);
        if (g_mkdir_with_parents(folder_.c_str(), 0755) != 0) {
            return Failure{"cannot create " + folder_};
        }
        auto reserved = reserve_name(folder_, name_);
        if (!reserved) {
            return reserved.failure();
        }
        name_ = std::move(reserved.value().first);
        reservation_ = std::move(reserved.value().second);
        auto temporary = create_temporary(folder_, name_);
        if (!temporary) {
            return temporary.failure();
        }
        temporary_ = std::move(temporary).value();
        const GCharPtr uri(g_filename_to_uri(temporary_.path().c_str(), nullptr, nullptr));
        if (!uri) {
            return Failure{"no address for " + temporary_.path()};
        }
        // The temporary file is this download's own, made just now.
        webkit_download_set_allow_overwrite(download_.get(), TRUE);
        webkit_download_set_destination(download_.get(), uri.get());
        return Done{};
    }

    static void on_failed(WebKitDownload* /*download*/, GError* /*error*/, gpointer self) {
        static_cast<Saving*>(self)->failed_ = true;
    }

    // The engine also says "finished" after "failed", and for a transfer that was cut off.
    static void on_finished(WebKitDownload* download, gpointer self) {
        auto* saving = static_cast<Saving*>(self);
        saving->conclude();
        saving->saver_.end(download);
    }

    void conclude() {
        if (blocked_) {
            return;  // the user has been told
        }
        const std::string shown = name_.empty() ? download::fallback_name.data() : name_;
        WebKitURIResponse* response = webkit_download_get_response(download_.get());
        SoupMessageHeaders* headers =
            response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
        const auto announced = download::announced_size(header(headers, "Content-Length"),
                                                        header(headers, "Content-Encoding"));
        const bool complete =
            !failed_ && !temporary_.path().empty() &&
            download::is_complete(webkit_download_get_received_data_length(download_.get()),
                                  announced) &&
            g_rename(temporary_.path().c_str(), reservation_.path().c_str()) == 0;
        const GCharPtr folder_uri(g_filename_to_uri(folder_.c_str(), nullptr, nullptr));
        if (complete) {
            temporary_.keep();
            reservation_.keep();
            // The type the server declared; the engine's own reading only when it declared none.
            const char* engine_type =
                response != nullptr ? webkit_uri_response_get_mime_type(response) : nullptr;
            const bool risky =
                download::is_risky(name_, header(headers, "Content-Type")
                                              .value_or(engine_type != nullptr ? engine_type : ""));
            saver_.notifications_.show(download::saved_notice(shown, risky),
                                       folder_uri ? folder_uri.get() : "");
            return;
        }
        temporary_.remove();
        reservation_.remove();
        saver_.notifications_.show(download::failed_notice(shown), "");
    }

    DownloadSaver& saver_;
    ObjectPtr<WebKitDownload> download_;
    std::string folder_;
    std::string name_;
    OwnedFile reservation_;
    OwnedFile temporary_;
    bool asked_for_;  // a gesture of the user's led to it
    bool blocked_ = false;
    bool failed_ = false;
};

DownloadSaver::DownloadSaver(WebKitWebContext* context, DesktopNotifications& notifications,
                             web::GestureLedger& gestures)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))),
      notifications_(notifications),
      gestures_(gestures),
      started_handler_(g_signal_connect(context_.get(), "download-started",
                                        G_CALLBACK(&DownloadSaver::on_started), this)) {}

DownloadSaver::~DownloadSaver() {
    g_signal_handler_disconnect(context_.get(), started_handler_);
}

void DownloadSaver::discard_unfinished() {
    downloads_.clear();
}

void DownloadSaver::on_started(WebKitWebContext* /*context*/, WebKitDownload* download,
                               gpointer self) {
    auto* saver = static_cast<DownloadSaver*>(self);
    // Judged in the order downloads start, so of several from one gesture the first goes on.
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const bool asked_for = saver->gestures_.spend_for_download(uri != nullptr ? uri : "",
                                                               web::GestureLedger::Clock::now());
    saver->downloads_[download] = std::make_unique<Saving>(*saver, download, asked_for);
}

void DownloadSaver::end(WebKitDownload* download) {
    const auto it = downloads_.find(download);
    if (it == downloads_.end()) {
        return;
    }
    // Still inside the download's own signal: let go of it once the emission is over.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer saving) -> gboolean {
            (void)saving;
            return G_SOURCE_REMOVE;
        },
        it->second.release(), [](gpointer saving) { delete static_cast<Saving*>(saving); });
    downloads_.erase(it);
}

}  // namespace qorvi::gtk
