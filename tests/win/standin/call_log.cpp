#include "call_log.hpp"

#include <array>
#include <vector>

#include "platform/win32/support/wide_text.hpp"

namespace qorvi::standin {

std::string utf8(const wchar_t* text) {
    return text == nullptr ? std::string() : win32::to_utf8(text);
}

std::string environment_text(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring text(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, text.data(), size);
    text.resize(length < size ? length : 0);
    return utf8(text.c_str());
}

CallLog& CallLog::instance() {
    static CallLog log;
    return log;
}

CallLog::CallLog() {
    std::array<wchar_t, MAX_PATH * 2> path{};
    const DWORD length = GetEnvironmentVariableW(L"QORVI_STANDIN_LOG", path.data(), path.size());
    if (length == 0 || length >= path.size()) {
        return;
    }
    path_ = path.data();
    file_ = CreateFileW(path.data(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

CallLog::~CallLog() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

void CallLog::call(const std::string& object, const char* method, nlohmann::json args) {
    const std::lock_guard hold(lock_);
    write({{"call", object + "." + method}, {"args", std::move(args)}});
}

void CallLog::event(const char* name, nlohmann::json fields) {
    const std::lock_guard hold(lock_);
    fields["event"] = name;
    write(std::move(fields));
}

void CallLog::event_unlocked(const char* name, nlohmann::json fields) {
    fields["event"] = name;
    write(std::move(fields));
}

void CallLog::write(nlohmann::json line) {
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    line["n"] = ++sequence_;
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    DWORD written = 0;
    WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(file_);
}

std::string CallLog::write_beside(const std::string& name, const std::string& bytes) const {
    if (path_.empty()) {
        return {};
    }
    const auto slash = path_.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path_.substr(0, slash);
    const std::wstring target = folder + L"\\" + win32::to_wide(name);
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return name;
}

}  // namespace qorvi::standin
