#pragma once

#include <windows.h>
// After windows.h, which it builds on.
#include <objbase.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace qorvi::win32 {

// One owner per native handle; each kind is released the way the system asks for it.
struct IconRelease {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct MenuRelease {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
struct WindowRelease {
    void operator()(HWND window) const { DestroyWindow(window); }
};
struct GdiRelease {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct ModuleRelease {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
struct KeyRelease {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
// Kernel objects whose creation answers null on failure (threads, mutexes, events).
struct HandleRelease {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// Texts the system allocates with CoTaskMemAlloc and hands over.
struct TaskMemoryRelease {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconRelease>;
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuRelease>;
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowRelease>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiRelease>;
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyRelease>;
using UniqueHandle = std::unique_ptr<void, HandleRelease>;
using TaskText = std::unique_ptr<wchar_t, TaskMemoryRelease>;

// A counted reference to a COM object: adopts what it is given, releases what it holds.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* adopted) : ptr_(adopted) {}
    ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
        if (ptr_ != nullptr) {
            ptr_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes a reference of its own to an object it was lent.
    static ComPtr share(T* lent) {
        if (lent != nullptr) {
            lent->AddRef();
        }
        return ComPtr(lent);
    }

    void reset() {
        if (T* old = std::exchange(ptr_, nullptr)) {
            old->Release();
        }
    }
    // For out-parameters: drops what is held and lends the slot.
    T** put() {
        reset();
        return &ptr_;
    }
    [[nodiscard]] T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    template <class U>
    ComPtr<U> query(const IID& iid) const {
        ComPtr<U> out;
        if (ptr_ != nullptr) {
            ptr_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
        }
        return out;
    }

private:
    T* ptr_ = nullptr;
};

}  // namespace qorvi::win32
