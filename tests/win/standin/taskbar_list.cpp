#include "taskbar_list.hpp"

#include "import_table.hpp"
#include "web_view.hpp"

namespace qorvi::standin {
namespace {

using CreateInstance = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once at load
CreateInstance real_create_instance = nullptr;

nlohmann::json icon_json(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || GetIconInfo(icon, &info) == FALSE) {
        return nullptr;
    }
    BITMAP bitmap{};
    const bool read = info.hbmColor != nullptr &&
                      GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) == sizeof(bitmap);
    if (info.hbmColor != nullptr) {
        DeleteObject(info.hbmColor);
    }
    if (info.hbmMask != nullptr) {
        DeleteObject(info.hbmMask);
    }
    if (!read) {
        return nullptr;
    }
    return {{"width", bitmap.bmWidth}, {"height", bitmap.bmHeight}};
}

HRESULT WINAPI create_instance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                               LPVOID* out) {
    if (!IsEqualCLSID(clsid, CLSID_TaskbarList)) {
        return real_create_instance != nullptr
                   ? real_create_instance(clsid, outer, context, iid, out)
                   : E_NOTIMPL;
    }
    CallLog::instance().call("Program", "CoCreateInstance",
                             {"CLSID_TaskbarList", test_support::guid_text(iid), handler_depth()});
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (environment_text(L"QORVI_STANDIN_TASKBAR") == "absent") {
        return REGDB_E_CLASSNOTREG;
    }
    const Ref<TaskbarList> list(make<TaskbarList>());
    return list->QueryInterface(iid, out);
}

}  // namespace

bool TaskbarList::provides(REFIID iid) const {
    return IsEqualIID(iid, IID_ITaskbarList) || IsEqualIID(iid, IID_ITaskbarList2) ||
           IsEqualIID(iid, IID_ITaskbarList3);
}

HRESULT TaskbarList::HrInit() {
    log("HrInit");
    return S_OK;
}

HRESULT TaskbarList::record(const char* method, HWND window, UINT count,
                            const THUMBBUTTON* buttons) {
    nlohmann::json listed = nlohmann::json::array();
    for (UINT i = 0; buttons != nullptr && i < count; ++i) {
        const THUMBBUTTON& each = buttons[i];
        nlohmann::json button{{"id", each.iId}, {"mask", each.dwMask}};
        if ((each.dwMask & THB_FLAGS) != 0) {
            button["flags"] = each.dwFlags;
        }
        if ((each.dwMask & THB_TOOLTIP) != 0) {
            button["tip"] = utf8(&each.szTip[0]);
        }
        if ((each.dwMask & THB_ICON) != 0) {
            button["icon"] = icon_json(each.hIcon);
        }
        listed.push_back(button);
    }
    log(method, {window == WebView::last_parent_window(), count, listed});
    const bool refuse = environment_text(L"QORVI_STANDIN_TASKBAR") == "refuse";
    return refuse ? E_INVALIDARG : S_OK;
}

HRESULT TaskbarList::ThumbBarAddButtons(HWND window, UINT count, LPTHUMBBUTTON buttons) {
    return record("ThumbBarAddButtons", window, count, buttons);
}

HRESULT TaskbarList::ThumbBarUpdateButtons(HWND window, UINT count, LPTHUMBBUTTON buttons) {
    return record("ThumbBarUpdateButtons", window, count, buttons);
}

void record_taskbar_list() {
    real_create_instance = reinterpret_cast<CreateInstance>(test_support::redirect_import(
        "ole32.dll", "CoCreateInstance", reinterpret_cast<void*>(create_instance)));
}

}  // namespace qorvi::standin
