#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/abi/webview2.hpp"
#include "references.hpp"

namespace qorvi::standin {

// How deep the stand-in is in the program's event handlers now: what a call the program makes is
// recorded with, since a call that blocks or runs a nested loop must not be made inside one.
inline int& handler_depth() {
    static int depth = 0;
    return depth;
}

// The handlers the program registered for one event, each held until removed or until the
// controller closes, as the runtime does.
template <class Handler>
class Handlers {
public:
    explicit Handlers(std::string kind) : kind_(std::move(kind)) {}

    HRESULT add(Handler* handler, win32::wv2::EventRegistrationToken* token,
                std::int64_t& next_token) {
        if (handler == nullptr || token == nullptr) {
            return E_POINTER;
        }
        token->value = ++next_token;
        entries_.emplace_back(token->value, std::make_unique<Held<Handler>>(handler, kind_));
        return S_OK;
    }
    HRESULT remove(win32::wv2::EventRegistrationToken token) {
        std::erase_if(entries_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    void clear() { entries_.clear(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    // Calls each handler in order of registration. A handler may add or remove handlers meanwhile,
    // so each is called through a reference of its own taken beforehand.
    template <class Call>
    void each(Call call) const {
        std::vector<Ref<Handler>> current;
        current.reserve(entries_.size());
        for (const auto& entry : entries_) {
            current.push_back(Ref<Handler>::share(entry.second->get()));
        }
        for (const auto& handler : current) {
            ++handler_depth();
            call(*handler.get());
            --handler_depth();
        }
    }

private:
    std::string kind_;
    std::vector<std::pair<std::int64_t, std::unique_ptr<Held<Handler>>>> entries_;
};

}  // namespace qorvi::standin
