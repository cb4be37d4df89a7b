#pragma once

#include <string>

namespace qorvi::web {

// Which of the matches of the find bar's text is selected, as the bar shows it. The engine
// reports how many matches a search has and selects one, but not which: each search starts at
// the selection it left (a longer text typed keeps the match where it was) and steps through the
// matches of the view and its frames in one order, round and round. So the match a search
// selects counts as the first, and each step moves one on or back, round the count.
class FindCount {
public:
    // More matches than this are not counted: the count says "at least".
    static constexpr unsigned most = 1000;

    // A search of a new or changed text selected a match of `matches` (as many as the engine
    // counted, up to `most`; more when it stopped counting).
    void found(unsigned matches);
    // A search found nothing.
    void none();
    // The bar is empty or closed: nothing is searched.
    void clear();
    // A step to the next or the previous match.
    void step(bool forward);

    // "第 n 个，共 m 个" while a match is selected, "无结果" when none was found, and empty while
    // nothing is searched.
    [[nodiscard]] std::string label() const;

private:
    enum class State { Idle, Found, None };
    State state_ = State::Idle;
    unsigned index_ = 0;    // 1-based
    unsigned matches_ = 0;  // capped at `most + 1`
};

}  // namespace qorvi::web
