#pragma once

#include <windows.h>
// After windows.h: the taskbar's interfaces.
#include <shobjidl.h>

#include <nlohmann/json.hpp>

#include "references.hpp"

namespace qorvi::standin {

// The taskbar list the program asks the system for (CLSID_TaskbarList), which under Wine only
// pretends: this one records what the program puts under the window's thumbnail, each button
// with its id, flags, tip and icon size. QORVI_STANDIN_TASKBAR=refuse makes it refuse the
// buttons, as a taskbar without the window's button does.
class TaskbarList final : public Object<ITaskbarList3> {
public:
    TaskbarList() : Object("TaskbarList") {}

    // NOLINTBEGIN(readability-named-parameter)
    HRESULT STDMETHODCALLTYPE HrInit() override;
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return unused("AddTab"); }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return unused("DeleteTab"); }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return unused("ActivateTab"); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return unused("SetActiveAlt"); }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override {
        return unused("MarkFullscreenWindow");
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override {
        return unused("SetProgressValue");
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override {
        return unused("SetProgressState");
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return unused("RegisterTab"); }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return unused("UnregisterTab"); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return unused("SetTabOrder"); }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override {
        return unused("SetTabActive");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND window, UINT count,
                                                 LPTHUMBBUTTON buttons) override;
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND window, UINT count,
                                                    LPTHUMBBUTTON buttons) override;
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override {
        return unused("ThumbBarSetImageList");
    }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override {
        return unused("SetOverlayIcon");
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override {
        return unused("SetThumbnailTooltip");
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override {
        return unused("SetThumbnailClip");
    }
    // NOLINTEND(readability-named-parameter)

private:
    [[nodiscard]] bool provides(REFIID iid) const override;
    HRESULT record(const char* method, HWND window, UINT count, const THUMBBUTTON* buttons);
};

// The program's own CoCreateInstance, passed on but for the taskbar list.
void record_taskbar_list();

}  // namespace qorvi::standin
