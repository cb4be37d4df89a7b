// The page's frames of a stand-in web view: made, navigated, answering, posting and removed on the
// test's word, raising what the runtime is documented to raise for each.

#include <algorithm>

#include "web_view.hpp"

namespace qorvi::standin {
namespace {

nlohmann::json ending_json(UINT64 id, NavigationEnding ending) {
    return {{"id", id},
            {"success", ending.success},
            {"web_error", ending.web_error},
            {"http_status", ending.http_status}};
}

}  // namespace

WebView::PageFrame* WebView::frame_named(const std::string& name) {
    const auto found = std::find_if(frames_.begin(), frames_.end(),
                                    [&](const PageFrame& frame) { return frame.name == name; });
    return found == frames_.end() ? nullptr : &*found;
}

nlohmann::json WebView::create_frame(const std::string& frame, const std::string& parent) {
    if (frame.empty() || frame_named(frame) != nullptr) {
        return {{"error", "a frame needs a name of its own"}};
    }
    if (!parent.empty() && frame_named(parent) == nullptr) {
        return {{"error", "no frame " + parent + " to nest in"}};
    }
    PageFrame made;
    made.name = frame;
    made.parent = parent;
    nlohmann::json out{{"frame", frame}, {"parent", parent}};
    if (parent.empty()) {
        made.object = Ref<FrameObject>(make<FrameObject>(frame));
        out["object"] = made.object->name();
    }
    frames_.push_back(made);
    if (made.object && !closed_) {
        // Only the handlers in place now hear of it: a frame made before the program subscribed
        // is never announced later.
        const Ref<FrameCreatedArgs> args(make<FrameCreatedArgs>(made.object.get()));
        frame_created_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
        out["announced"] = frame_created_.size();
    }
    return out;
}

nlohmann::json WebView::start_frame(const std::string& frame, const std::wstring& uri) {
    nlohmann::json out{{"frame", frame}, {"uri", utf8(uri.c_str())}};
    if (frame_named(frame) == nullptr) {
        out["created"] = create_frame(frame, "");
    }
    const UINT64 id = ++next_navigation_;
    const Ref<NavigationArgs> args(make<NavigationArgs>(uri, false, id));
    // The view's handlers first, then the frame's own, all with the same arguments.
    frame_navigation_starting_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    out["handlers"] = frame_navigation_starting_.size();
    PageFrame* found = frame_named(frame);  // the handlers may not remove frames, but look again
    if (found != nullptr && found->object) {
        out["frame_handlers"] = found->object->raise_starting(*args.get());
    }
    out["id"] = id;
    out["cancelled"] = args->cancelled();
    if (found == nullptr) {
        return out;
    }
    if (args->cancelled()) {
        out["completed"] = end_frame(*found, id, cancelled_navigation);
        return out;
    }
    if (found->under_way) {
        // Replaced: its end comes after the next one's start.
        out["replaced"] = end_frame(*found, *found->under_way, cancelled_navigation);
    }
    found->under_way = id;
    found->under_way_uri = uri;
    found->answered = false;
    return out;
}

nlohmann::json WebView::redirect_frame(const std::string& frame, const std::wstring& uri) {
    PageFrame* found = frame_named(frame);
    if (found == nullptr || !found->under_way) {
        return {{"error", "no navigation of " + frame + " is under way"}};
    }
    const UINT64 id = *found->under_way;
    const Ref<NavigationArgs> args(make<NavigationArgs>(uri, false, id, true));
    frame_navigation_starting_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    nlohmann::json out{{"frame", frame}, {"uri", utf8(uri.c_str())}, {"id", id}};
    if (found->object) {
        out["frame_handlers"] = found->object->raise_starting(*args.get());
    }
    out["cancelled"] = args->cancelled();
    if (args->cancelled()) {
        out["completed"] = end_frame(*found, id, cancelled_navigation);
    } else {
        found->under_way_uri = uri;
    }
    return out;
}

nlohmann::json WebView::raise_answer(PageFrame& frame, bool error_page) {
    const UINT64 id = *frame.under_way;
    frame.answered = true;
    if (!error_page) {
        frame.document = frame.under_way_uri;
    }
    nlohmann::json out{{"frame", frame.name}, {"id", id}, {"error_page", error_page}};
    if (frame.object) {
        frame.object->set_document(frame.document);
        const Ref<ContentLoadingArgs> args(make<ContentLoadingArgs>(id, error_page));
        out["frame_handlers"] = frame.object->raise_loading(*args.get());
    }
    return out;
}

nlohmann::json WebView::answer_frame(const std::string& frame, bool error_page) {
    PageFrame* found = frame_named(frame);
    if (found == nullptr || !found->under_way) {
        return {{"error", "no navigation of " + frame + " is under way"}};
    }
    return raise_answer(*found, error_page);
}

nlohmann::json WebView::complete_frame(const std::string& frame, NavigationEnding ending,
                                       bool error_page) {
    PageFrame* found = frame_named(frame);
    if (found == nullptr || !found->under_way) {
        return {{"error", "no navigation of " + frame + " is under way"}};
    }
    nlohmann::json out;
    const bool site_answered = ending.success || ending.http_status != 0;
    if (!found->answered && (site_answered || error_page)) {
        out["answer"] = raise_answer(*found, !site_answered);
    }
    out.update(end_frame(*found, *found->under_way, ending));
    return out;
}

nlohmann::json WebView::end_frame(PageFrame& frame, UINT64 id, NavigationEnding ending) {
    if (frame.under_way == id) {
        frame.under_way.reset();
        frame.answered = false;
    }
    nlohmann::json out = ending_json(id, ending);
    const Ref<NavigationCompletedArgs> args(make<NavigationCompletedArgs>(id, ending));
    frame_navigation_completed_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    out["handlers"] = frame_navigation_completed_.size();
    if (frame.object) {
        out["frame_handlers"] = frame.object->raise_completed(*args.get());
    }
    return out;
}

nlohmann::json WebView::post_from_frame(const std::string& frame,
                                        const std::optional<std::wstring>& source,
                                        const std::wstring& json,
                                        const std::optional<std::wstring>& text) {
    PageFrame* found = frame_named(frame);
    if (found == nullptr) {
        return {{"error", "no frame " + frame}};
    }
    const std::wstring from = source.value_or(found->document);
    nlohmann::json out{{"frame", frame}, {"source", utf8(from.c_str())}};
    if (!found->object) {
        out["frame_handlers"] = 0;  // a nested frame's message reaches neither object nor view
        return out;
    }
    const Ref<MessageArgs> args(make<MessageArgs>(from, json, text));
    out["frame_handlers"] = found->object->raise_message(*args.get());
    return out;
}

nlohmann::json WebView::remove_frame(const std::string& frame) {
    if (frame_named(frame) == nullptr) {
        return {{"error", "no frame " + frame}};
    }
    return drop_frames(frame);
}

nlohmann::json WebView::drop_frames(const std::string& name) {
    // The frame and, level by level, every frame nested in it.
    std::vector<std::string> going;
    for (const auto& frame : frames_) {
        if (name.empty() || frame.name == name) {
            going.push_back(frame.name);
        }
    }
    for (std::size_t at = 0; at < going.size(); ++at) {
        for (const auto& frame : frames_) {
            if (!frame.parent.empty() && frame.parent == going[at] &&
                std::find(going.begin(), going.end(), frame.name) == going.end()) {
                going.push_back(frame.name);
            }
        }
    }
    nlohmann::json out = nlohmann::json::array();
    for (const auto& gone : going) {
        PageFrame* frame = frame_named(gone);
        if (frame == nullptr) {
            continue;
        }
        nlohmann::json entry{{"frame", gone}};
        if (frame->object) {
            entry["told"] = frame->object->destroy();
        }
        out.push_back(entry);
    }
    std::erase_if(frames_, [&](const PageFrame& frame) {
        return std::find(going.begin(), going.end(), frame.name) != going.end();
    });
    if (!out.empty()) {
        CallLog::instance().event("frames_destroyed", {{"frames", out}});
    }
    return {{"destroyed", out}};
}

}  // namespace qorvi::standin
