#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace qorvi::gtk {

// The response that is about to become a document in a web view: its address, and whether it
// is the view's top-level document or a frame's.
struct NavigationResponse {
    std::string address;
    bool top_level = false;
};

// Nothing when the decision is about anything else. Navigations of frames and of the top-level
// document look alike when they are asked for; the response is the first point that tells them
// apart, and refusing it there leaves the current document in place.
inline std::optional<NavigationResponse> navigation_response(WebKitPolicyDecision* decision,
                                                             WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return std::nullopt;
    }
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    return NavigationResponse{
        uri != nullptr ? uri : "",
        webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE};
}

}  // namespace qorvi::gtk
