#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "common/outcome.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {

// The program's claim to be the one instance of its user's session: an application object,
// registered under the program's identifier as a unique name on the session bus. Made after the
// display is open and before the web context, so two processes never open the profile. It is
// GIO's application class, not the toolkit's subclass: that one's set-up (session, menus, window
// tracking, none of which is used here) costs tens of milliseconds of every start.
class SingleInstance {
public:
    // Whoever started second is told to hand over, and `on_second_start` runs in the first with
    // the second start's startup token (empty when it had none).
    using OnSecondStart = std::function<void(const std::string& token)>;
    static Outcome<std::unique_ptr<SingleInstance>> claim(const std::string& identifier,
                                                          OnSecondStart on_second_start);

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    SingleInstance(SingleInstance&&) = delete;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    // True when another process already holds the name: this one is the second start.
    [[nodiscard]] bool another_runs() const;
    // Tells the running process that it was started again, with the token the launcher gave this
    // start so that the window raised may take the focus, and waits until the message is out.
    void hand_over(const std::string& token);

private:
    SingleInstance(ObjectPtr<GApplication> app, OnSecondStart on_second_start);
    static void on_activate(GApplication* app, gpointer self);
    static void on_present(GSimpleAction* action, GVariant* token, gpointer self);

    ObjectPtr<GApplication> app_;
    OnSecondStart on_second_start_;
    gulong activate_handler_ = 0;
    ObjectPtr<GSimpleAction> present_;
};

}  // namespace qorvi::gtk
