#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "download/blocked_notices.hpp"
#include "platform/gtk/download/desktop_notifications.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "web/gesture_ledger.hpp"

namespace qorvi::gtk {

// Saves what the web context downloads — from the main window and from popups alike — into the
// user's download folder, never over an existing file and never leaving half a file under the
// final name, and tells the user when each one ends.
//
// A download's final name is reserved at once by creating it exclusively (the first free one of
// "name.ext", "name (1).ext", ...); the engine writes to a hidden temporary file beside it, which
// replaces the reservation only when every announced byte has arrived. Otherwise both go.
//
// Only a download that a gesture of the user's led to is saved, one per gesture (`gestures`, fed
// by every view of the context); any other is cancelled before its file is chosen, and the user
// is told it was blocked, at most once a minute for each site (download::BlockedNotices).
class DownloadSaver {
public:
    DownloadSaver(WebKitWebContext* context, DesktopNotifications& notifications,
                  web::GestureLedger& gestures);
    DownloadSaver(const DownloadSaver&) = delete;
    DownloadSaver& operator=(const DownloadSaver&) = delete;
    DownloadSaver(DownloadSaver&&) = delete;
    DownloadSaver& operator=(DownloadSaver&&) = delete;
    ~DownloadSaver();

    // Removes the files of downloads still under way, for a process about to end.
    void discard_unfinished();

private:
    class Saving;

    static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    void end(WebKitDownload* download);

    ObjectPtr<WebKitWebContext> context_;
    DesktopNotifications& notifications_;
    web::GestureLedger& gestures_;
    download::BlockedNotices blocked_notices_;
    gulong started_handler_ = 0;
    std::map<WebKitDownload*, std::unique_ptr<Saving>> downloads_;
};

}  // namespace qorvi::gtk
