#pragma once

#include <memory>

#include "dispatcher.hpp"
#include "event_args.hpp"

namespace qorvi::standin {

// The next `count` controllers fail with `code`.
void fail_controllers(HRESULT code, int count);

class Environment final : public Object<wv2::ICoreWebView2Environment> {
public:
    Environment();

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent,
        wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              wv2::ICoreWebView2WebResourceResponse** response) override;

private:
    std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace qorvi::standin
