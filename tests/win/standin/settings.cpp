/*
 * Decides which settings interfaces a query may obtain, the newer one only while it is offered.
 */
#include "settings.hpp"

#include "controller.hpp"
#include "offered.hpp"

namespace qorvi::standin {

bool Settings::provides(REFIID iid) const {
    return IsEqualIID(iid, iid::settings) ||
           (IsEqualIID(iid, wv2::iid_settings2) && offered("ICoreWebView2Settings2"));
}

}  // namespace qorvi::standin
