#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace qorvi::gtk {

// The address a response brings a web view's top-level document, or nothing when the decision
// is about anything else. Navigations of frames and of the top-level document look alike when
// they are asked for; the response is the first point that tells them apart, and refusing it
// there leaves the current document in place.
inline std::optional<std::string> top_level_response(WebKitPolicyDecision* decision,
                                                     WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return std::nullopt;
    }
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) {
        return std::nullopt;
    }
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    return std::string(uri != nullptr ? uri : "");
}

}  // namespace qorvi::gtk
