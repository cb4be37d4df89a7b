#include "window/frame_recovery.hpp"

#include <algorithm>

#include "common/address.hpp"

namespace qorvi::window {

std::string community_frame_address(std::string_view community_url) {
    const std::string origin = origin_of(community_url);
    return origin.empty() ? origin : origin + "/?appver=1.0.1";
}

std::string_view failure_reason(FrameFailure failure) {
    switch (failure) {
        case FrameFailure::Refused:
            return "服务器拒绝了连接";
        case FrameFailure::NameNotResolved:
            return "无法解析服务器地址";
        case FrameFailure::Unreachable:
            return "网络不可用";
        case FrameFailure::Tls:
            return "安全连接失败";
        case FrameFailure::NoAnswer:
            return "服务器没有响应";
        case FrameFailure::Dropped:
            return "连接意外中断";
        case FrameFailure::Other:
            break;
    }
    return "网络错误";
}

void FrameRecovery::load_started() {
    state_ = State::Loading;
}

void FrameRecovery::answered() {
    state_ = State::Live;
    wait_ = std::chrono::milliseconds{0};
}

std::chrono::milliseconds FrameRecovery::failed() {
    state_ = State::Failed;
    wait_ = wait_.count() == 0 ? first_wait : std::min(wait_ * 2, longest_wait);
    return wait_;
}

}  // namespace qorvi::window
