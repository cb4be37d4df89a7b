#include "web/view_commands.hpp"

namespace qorvi::web {

std::optional<ViewCommand> view_command(const KeyPress& press) {
    if (press.other_modifier) {
        return std::nullopt;
    }
    const bool plain = !press.control && !press.shift && !press.alt;
    const bool control = press.control && !press.shift && !press.alt;
    const bool control_shift = press.control && press.shift && !press.alt;
    switch (press.key) {
        case Key::F5:
            if (plain) {
                return ViewCommand::Reload;
            }
            return !press.alt ? std::optional(ViewCommand::HardReload) : std::nullopt;
        case Key::R:
            if (control) {
                return ViewCommand::Reload;
            }
            return control_shift ? std::optional(ViewCommand::HardReload) : std::nullopt;
        // Shift is part of how some layouts type these and so is let through.
        case Key::Plus:
        case Key::Equal:
            return press.control && !press.alt ? std::optional(ViewCommand::ZoomIn) : std::nullopt;
        case Key::Minus:
            return press.control && !press.alt ? std::optional(ViewCommand::ZoomOut) : std::nullopt;
        case Key::Zero:
            return press.control && !press.alt ? std::optional(ViewCommand::ZoomReset)
                                               : std::nullopt;
        case Key::F:
            return control ? std::optional(ViewCommand::Find) : std::nullopt;
        case Key::F3:
            if (plain) {
                return ViewCommand::FindNext;
            }
            return press.shift && !press.control && !press.alt
                       ? std::optional(ViewCommand::FindPrevious)
                       : std::nullopt;
        case Key::G:
            if (control) {
                return ViewCommand::FindNext;
            }
            return control_shift ? std::optional(ViewCommand::FindPrevious) : std::nullopt;
        case Key::P:
            return control ? std::optional(ViewCommand::Print) : std::nullopt;
        case Key::Left:
            return press.alt && !press.control && !press.shift ? std::optional(ViewCommand::Back)
                                                               : std::nullopt;
        case Key::Right:
            return press.alt && !press.control && !press.shift ? std::optional(ViewCommand::Forward)
                                                               : std::nullopt;
        case Key::Back:
            return plain ? std::optional(ViewCommand::Back) : std::nullopt;
        case Key::Forward:
            return plain ? std::optional(ViewCommand::Forward) : std::nullopt;
        case Key::Other:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ViewCommand> view_command_for_button(unsigned button) {
    switch (button) {
        case 8:
            return ViewCommand::Back;
        case 9:
            return ViewCommand::Forward;
        default:
            return std::nullopt;
    }
}

}  // namespace qorvi::web
