#pragma once

#include <windows.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "call_log.hpp"
#include "guid_text.hpp"

namespace qorvi::standin {

// The stand-in's own objects that are alive, with their counts, and the program's objects the
// stand-in holds references to: what is reported when a controller closes and when the library
// is unloaded.
nlohmann::json live_objects();
nlohmann::json held_objects();

// Objects are freed through their COM interface's Release, never through this base.
class Tracked {  // NOLINT(cppcoreguidelines-virtual-class-destructor)
public:
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    Tracked(Tracked&&) = delete;
    Tracked& operator=(Tracked&&) = delete;
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] ULONG references() const { return count_; }

protected:
    explicit Tracked(const std::string& kind);
    virtual ~Tracked();
    std::atomic<ULONG> count_{1};

private:
    std::string name_;
};

// One of the stand-in's COM objects: made with a count of one, freed by its last Release. It
// answers for IUnknown and for the interfaces `provides` names, all on one vtable chain.
template <class Interface>
class Object : public Interface, public Tracked {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        const bool given = IsEqualIID(iid, IID_IUnknown) || provides(iid);
        CallLog::instance().call(name(), "QueryInterface", {test_support::guid_text(iid), given});
        if (!given) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    explicit Object(const std::string& kind) : Tracked(kind) {}
    [[nodiscard]] virtual bool provides(REFIID /*iid*/) const { return false; }
    // A slot the program has no business calling: logged, refused.
    HRESULT unused(const char* method) {
        CallLog::instance().call(name(), method, {"unused"});
        return E_NOTIMPL;
    }
    // A call after the view was closed: the runtime fails it with
    // HRESULT_FROM_WIN32(ERROR_INVALID_STATE), as documented for every method after Close.
    HRESULT after_close(const char* method) {
        CallLog::instance().call(name(), method, {"after close"});
        CallLog::instance().event("call_after_close", {{"object", name()}, {"method", method}});
        return static_cast<HRESULT>(0x8007139FU);
    }
    void log(const char* method, const nlohmann::json& args = nlohmann::json::array()) {
        CallLog::instance().call(name(), method, args);
    }
};

// Makes a stand-in object; the caller owns the first reference.
template <class T, class... Args>
T* make(Args&&... args) {
    return new T(std::forward<Args>(args)...);  // NOLINT(cppcoreguidelines-owning-memory)
}

// A counted reference of the stand-in's own, released with its holder.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopted) : ptr_(adopted) {}
    static Ref share(T* lent) {
        if (lent != nullptr) {
            lent->AddRef();
        }
        return Ref(lent);
    }
    Ref(const Ref& other) : ptr_(other.ptr_) {
        if (ptr_ != nullptr) {
            ptr_->AddRef();
        }
    }
    Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Ref& operator=(const Ref& other) {
        Ref copy(other);
        std::swap(ptr_, copy.ptr_);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref taken(std::move(other));
        std::swap(ptr_, taken.ptr_);
        return *this;
    }
    ~Ref() { reset(); }
    void reset() {
        if (T* old = std::exchange(ptr_, nullptr)) {
            old->Release();
        }
    }
    [[nodiscard]] T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // Hands a new reference to the program through an out-parameter.
    HRESULT give(T** out) const {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = ptr_;
        if (ptr_ != nullptr) {
            ptr_->AddRef();
        }
        return ptr_ != nullptr ? S_OK : E_FAIL;
    }

private:
    T* ptr_ = nullptr;
};

// A reference to an object the program handed over (a handler, a stream, the options). Taking
// and dropping it are logged with the counts AddRef and Release return, so a test sees both that
// the stand-in gave every reference back and that the program's object was then freed (a last
// Release answers 0).
class HeldBase {
public:
    HeldBase(const HeldBase&) = delete;
    HeldBase& operator=(const HeldBase&) = delete;
    HeldBase(HeldBase&&) = delete;
    HeldBase& operator=(HeldBase&&) = delete;
    [[nodiscard]] const std::string& name() const { return name_; }

protected:
    HeldBase(IUnknown* object, const std::string& kind);
    ~HeldBase();
    IUnknown* object_;

private:
    std::string name_;
};

template <class T>
class Held final : public HeldBase {
public:
    Held(T* object, const std::string& kind) : HeldBase(object, kind) {}
    ~Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&&) = delete;
    Held& operator=(Held&&) = delete;
    [[nodiscard]] T* get() const { return static_cast<T*>(object_); }
    T* operator->() const { return get(); }
};

}  // namespace qorvi::standin
