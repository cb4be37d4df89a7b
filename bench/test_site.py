"""A loopback stand-in for the community site (the files in bench/site), served the way the
frame asks for it, "/?appver=1.0.1". It notes when each request arrived, so a run can tell when
the page's frame first asked for the site and when the site's first frame was on screen (the
site reports that itself, from its second animation frame after load)."""

Given a certificate, it serves over HTTPS with connections kept open between requests, as a real
site does; the name in its address is then the certificate's, reached through a name server and
a proxy of the benchmark's (bench/slow_network.py)."""

import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

FILES = Path(__file__).resolve().parent / "site"
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript"}
ENTRY = "/?appver=1.0.1"


class TestSite:
    def __init__(self, port, tls=None):
        """tls: (certificate file, key file, the address's scheme://host[:port]), or None."""
        self.address = (tls[2] if tls else f"http://127.0.0.1:{port}") + ENTRY
        self.hits = []
        self.lock = threading.Condition()
        site = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1" if tls else "HTTP/1.0"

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

        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(tls[0], tls[1])
            self.server = TLSServer(("127.0.0.1", port), Handler, context)
        else:
            self.server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait_for(self, prefix, since, timeout=60):
        """When the first request for a path starting with `prefix` arrived after `since`."""
        return self.first(prefix, since, timeout)[0]

    def first(self, prefix, since, timeout=60):
        """(time, path) of the first request for a path starting with `prefix` after `since`."""
        with self.lock:
            deadline = time.monotonic() + timeout
            while True:
                for t, path in self.hits:
                    if t >= since and path.startswith(prefix):
                        return t, path
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"nothing asked for {prefix}")
                self.lock.wait(left)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class TLSServer(ThreadingHTTPServer):
    """Shakes hands on each connection's own thread, so one slow client holds up no other."""

    def __init__(self, address, handler, context):
        self.context = context
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return  # a client that gave up, or refused the certificate
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass  # clients drop kept-open connections when they are killed
