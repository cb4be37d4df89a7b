#include "references.hpp"

#include <map>
#include <mutex>
#include <set>

namespace qorvi::standin {
namespace {

// Objects are made and freed on the UI thread, but the report at detach may come from any.
std::mutex& registry_lock() {
    static std::mutex lock;
    return lock;
}
std::set<const Tracked*>& live() {
    static std::set<const Tracked*> objects;
    return objects;
}
std::set<const HeldBase*>& held() {
    static std::set<const HeldBase*> objects;
    return objects;
}
// Counts per kind from 1, so the second "Deferral" is "Deferral#2". Call it with the registry lock
// held, which also guards the counts.
std::string numbered(const std::string& kind) {
    static std::map<std::string, int> counts;
    return kind + "#" + std::to_string(++counts[kind]);
}

}  // namespace

nlohmann::json live_objects() {
    const std::lock_guard hold(registry_lock());
    auto out = nlohmann::json::object();
    for (const Tracked* each : live()) {
        out[each->name()] = each->references();
    }
    return out;
}

nlohmann::json held_objects() {
    const std::lock_guard hold(registry_lock());
    auto out = nlohmann::json::array();
    for (const HeldBase* each : held()) {
        out.push_back(each->name());
    }
    return out;
}

Tracked::Tracked(const std::string& kind) {
    const std::lock_guard hold(registry_lock());
    name_ = numbered(kind);
    live().insert(this);
}

Tracked::~Tracked() {
    {
        // Held only for the erase, so that logging happens outside the lock.
        const std::lock_guard hold(registry_lock());
        live().erase(this);
    }
    CallLog::instance().event("freed", {{"object", name_}});
}

HeldBase::HeldBase(IUnknown* object, const std::string& kind) : object_(object) {
    {
        const std::lock_guard hold(registry_lock());
        name_ = numbered(kind);
        // A null object still uses up a number but is neither listed nor logged.
        if (object_ != nullptr) {
            held().insert(this);
        }
    }
    if (object_ != nullptr) {
        const ULONG count = object_->AddRef();
        CallLog::instance().event("hold", {{"object", name_}, {"count", count}});
    }
}

HeldBase::~HeldBase() {
    if (object_ == nullptr) {
        return;
    }
    {
        const std::lock_guard hold(registry_lock());
        held().erase(this);
    }
    const ULONG left = object_->Release();
    CallLog::instance().event("drop", {{"object", name_}, {"left", left}});
}

}  // namespace qorvi::standin
