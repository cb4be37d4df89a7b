#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace qorvi::window {

// Which of the loads a web engine reports for the community frame's address are the frame's own,
// and what the end of each means for it. The engine reports the documents of every frame's
// navigations alike: the community frame's, and those of frames nested in the site that are sent
// to the same address. What it can say is which frame navigations were decided, and when each
// document starts; what a script inside each document says is when the community frame itself
// starts one.
//
// A load that starts while the community frame shows no document of its own (the page's first
// load, a reload of the page) is that frame's: nested frames live inside its documents. So is the
// load of a navigation the shell itself asks of the frame (a retry). Such a load fills the frame:
// until it answers the frame shows nothing at all, so its failure or silence shows the error view.
// Any other load (the site reloading itself, a nested frame) starts over a document that stays
// in place, which the engine keeps should it fail; it counts only once the community frame starts
// the document it loads.
class FrameLoads {
public:
    // The platform's name for one load, unique while the load lasts.
    using Load = std::uintptr_t;
    enum class Meaning { Nothing, Answered, Failed };

    // Loads followed at once, at most: the oldest that fill no frame go first.
    static constexpr std::size_t most = 8;

    // The page's own document changed: its frame starts again from nothing, and the old frame's
    // loads are followed no more.
    void page_changed();
    // The shell asks the community frame to load its address again.
    void retry_asked();
    // A navigation of some frame to the frame's address was decided.
    void navigation_decided();
    // The document of a frame's navigation to the address starts: true when a decided navigation
    // stands behind it, and the load is followed from now on.
    bool document_requested(Load load);
    // The community frame started a web document (its script says so).
    void frame_document_started();
    // ... and that document is the one `load` loads.
    void started(Load load);

    [[nodiscard]] bool follows(Load load) const;
    // Whether `load` fills the frame, so that its answer is awaited.
    [[nodiscard]] bool fills_frame(Load load) const;
    // Whether any followed load fills the frame.
    [[nodiscard]] bool filling() const;

    // The whole document of `load` arrived; it is followed no more.
    Meaning finished(Load load);
    // `load` failed; it is followed no more.
    Meaning failed(Load load);
    // `load` was replaced or turned into something else, without an answer; it is followed no
    // more. True when it filled the frame and no other followed load does, nor is one on its way:
    // its wait ends with it.
    bool interrupted(Load load);

private:
    struct Followed {
        Load load = 0;
        bool fills = false;    // it started while the frame showed nothing of its own
        bool started = false;  // the community frame started the document it loads
    };
    [[nodiscard]] static bool counts(const Followed& load) { return load.fills || load.started; }
    std::vector<Followed>::iterator find(Load load);
    [[nodiscard]] std::vector<Followed>::const_iterator find(Load load) const;

    bool frame_shown_ = false;  // the community frame shows a web document of its own
    bool retry_ = false;        // the next navigation decided is the shell's retry
    std::deque<bool> decided_;  // decided navigations whose documents are yet to start: fills?
    std::vector<Followed> loads_;
};

}  // namespace qorvi::window
