"""A loopback stand-in for the community site (the files in bench/site), served the way the
frame asks for it, "/?appver=1.0.1". It notes when each request arrived, so a run can tell when
the page's frame first asked for the site and when the site's first frame was on screen (the
site reports that itself, from its second animation frame after load)."""

import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

FILES = Path(__file__).resolve().parent / "site"
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript"}
ENTRY = "/?appver=1.0.1"


class TestSite:
    def __init__(self, port):
        self.address = f"http://127.0.0.1:{port}{ENTRY}"
        self.hits = []
        self.lock = threading.Condition()
        site = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                with site.lock:
                    site.hits.append((time.monotonic(), self.path))
                    site.lock.notify_all()
                name = "index.html" if self.path.startswith("/?") or self.path == "/" else \
                    self.path.split("?")[0].removeprefix("/site/")
                file = FILES / name
                body = file.read_bytes() if file.parent == FILES and file.is_file() else b""
                self.answer(body, TYPES.get(file.suffix, "text/plain"))

            def answer(self, body, content_type):
                self.send_response(200 if body else 204)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait_for(self, prefix, since, timeout=60):
        """When the first request for a path starting with `prefix` arrived after `since`."""
        with self.lock:
            deadline = time.monotonic() + timeout
            while True:
                for t, path in self.hits:
                    if t >= since and path.startswith(prefix):
                        return t
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"nothing asked for {prefix}")
                self.lock.wait(left)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
