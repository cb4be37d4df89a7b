#pragma once

namespace qorvi::standin {

// The test's side channel into the stand-in. QORVI_STANDIN_CONTROL names a file; the test writes
// it whole (and renames it into place) with one JSON command a line, the stand-in takes it on
// the UI thread, deletes it and carries the commands out in order, logging each outcome as a
// "done" line with the command's "id":
//   {"do":"request","uri":U,"kind":1|2|4,"context":C,"headers":{N:V}}
//                                               a request of a document / shared / service worker
//                                               for a resource context, with headers; the
//                                               program's answer is in the line, its body in a
//                                               file beside the log
//   {"do":"message","source":S,"text":T}        a web message with a text; "json":J instead of
//                                               "text" sends a value that is no string
//   {"do":"navigate","uri":U,"user":B,"frame":B,"headers":{N:V}}
//                                               NavigationStarting or FrameNavigationStarting,
//                                               with the Cancel the program set; unless
//                                               cancelled (or "document":false), the document's
//                                               request follows
//   {"do":"load_page","uri":U,"referer":R,"order":O}
//                                               the main frame loads U (none: its page again, as
//                                               F5 does): the document asked for "after" the
//                                               navigation event, "before" it or "twice", then
//                                               what the served document names, with a Referer
//                                               "full", "origin" or "none"; a held (deferred)
//                                               answer comes later as a "deferred_answer" line
//   {"do":"frame_load","uri":U,"outcome":O,"status":S,"complete":B}
//                                               the page's frame navigates to U: a navigation of
//                                               the frame under way ends replaced, then
//                                               FrameNavigationStarting and, unless cancelled or
//                                               "complete" is false, FrameNavigationCompleted
//                                               with the same id ending as O says: "success",
//                                               "failure" (S a WebErrorStatus) or "http" (S the
//                                               site's HTTP error status)
//   {"do":"frame_complete","outcome":O,"status":S}
//                                               the frame's navigation under way ends so
//   {"do":"network_change","kind":K}            the system reports a change of the network: the
//                                               program's NotifyIpInterfaceChange callbacks are
//                                               called on a thread of their own with that
//                                               MIB_NOTIFICATION_TYPE (default 1, an interface
//                                               added)
//   {"do":"process_failed","kind":K}            ProcessFailed of that kind
//   {"do":"key","kind":K,"key":V}               AcceleratorKeyPressed on the view's controller, of
//                                               that key event kind and virtual key; whether the
//                                               program handled it
//   {"do":"full_screen","full":B}               an element enters (true) or leaves full screen:
//                                               ContainsFullScreenElementChanged
//   {"do":"new_window","uri":U}                 NewWindowRequested, with Handled and NewWindow
//   {"do":"close_parent"}                       WM_CLOSE to the web view's window
//   {"do":"send_parent","message":M,"wparam":W,"rect":[l,t,r,b]}
//                                               a message sent to that window, its lparam the
//                                               rectangle when given (as WM_DPICHANGED has it)
//   {"do":"inspect_parent"}                     the window's class brush, styles, state (and
//                                               whether it is the foreground window), its
//                                               WM_GETMINMAXINFO answer, its monitor's areas
//   {"do":"show_parent"}                        ShowWindow(SW_SHOW), as the tray's "show" does
//   {"do":"open_other","class":C,"title":T} / {"do":"close_other"}
//                                               a top-level window of the stand-in's own, for the
//                                               test to move activation to and back; of the
//                                               class and title given (both optional)
//   {"do":"fail_controllers","code":C,"count":N} the next N controllers fail with C (hexadecimal)
//   {"do":"report"}                             the program's objects held, the stand-in's alive
//   {"do":"mark"}                               nothing: a point the test waits for
void poll_commands();

}  // namespace qorvi::standin
