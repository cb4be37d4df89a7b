#pragma once

#include <webkit2/webkit2.h>

namespace qorvi::gtk {

// Reloads the view with every file fetched again, the community frame's and its files included.
// The engine's reload that bypasses the cache does so for the top-level document alone: a
// frame's document and the files of both still come from the caches. So the memory and disk
// caches of the view's profile are emptied first (cookies and site data stay), then the view is
// reloaded without its cache.
void hard_reload(WebKitWebView* view);

}  // namespace qorvi::gtk
