#pragma once

#include <windows.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace qorvi::standin {

// A text the program passed, as UTF-8; a null pointer is an empty text.
std::string utf8(const wchar_t* text);
// A variable of the process's environment, as UTF-8; empty when unset.
std::string environment_text(const wchar_t* name);

// What the stand-in was called with and what it saw, one JSON object per line. Each line is
// written through at once, so a test reading the file while the program runs sees every line so
// far, and a program that crashes loses none. The file is named by QORVI_STANDIN_LOG; without it
// nothing is written.
class CallLog {
public:
    static CallLog& instance();

    // A method of one of the stand-in's objects, called by the program.
    void call(const std::string& object, const char* method,
              nlohmann::json args = nlohmann::json::array());
    // Anything else worth a line: what an event's handlers decided, a reference dropped.
    void event(const char* name, nlohmann::json fields = nlohmann::json::object());
    // Beside the log: a file for one response body, named in the log line that mentions it.
    [[nodiscard]] std::string write_beside(const std::string& name, const std::string& bytes) const;
    // At process detach other threads are gone, perhaps holding the lock: write without it.
    void event_unlocked(const char* name, nlohmann::json fields);

    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;
    CallLog(CallLog&&) = delete;
    CallLog& operator=(CallLog&&) = delete;
    ~CallLog();

private:
    CallLog();
    void write(nlohmann::json line);

    std::wstring path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::mutex lock_;
    long sequence_ = 0;
};

}  // namespace qorvi::standin
