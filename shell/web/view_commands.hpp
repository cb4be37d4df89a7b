#pragma once

#include <optional>

namespace qorvi::web {

// What the view does for the keys and mouse buttons users know from the Windows runtime's
// browser, wherever the keyboard focus is, the community frame included.
enum class ViewCommand {
    Reload,
    HardReload,  // every file fetched again, none from the cache
    ZoomIn,
    ZoomOut,
    ZoomReset,
    Back,
    Forward,
    Find,
    FindNext,
    FindPrevious,
    Print,
};

// The keys that carry a command, as the platform layer reads them off the keyboard: a letter
// whichever case Shift or Caps Lock gives it, `Plus`, `Minus` and `Zero` from the main keys or
// the keypad (and `Minus` also as Shift gives it, `_`), `Back` and `Forward` the keyboard's own
// browser keys.
enum class Key { Other, F3, F5, F, G, P, R, Plus, Equal, Minus, Zero, Left, Right, Back, Forward };

struct KeyPress {
    Key key = Key::Other;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool other_modifier = false;  // Super, Hyper or Meta: never one of these keys
};

std::optional<ViewCommand> view_command(const KeyPress& press);

// X numbers the mouse's side buttons 8 (back) and 9 (forward).
std::optional<ViewCommand> view_command_for_button(unsigned button);

}  // namespace qorvi::web
