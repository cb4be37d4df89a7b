"""A loopback stand-in for the community site (the files in bench/site), served the way the
frame asks for it, "/?appver=1.0.1". It notes when each request arrived, so a run can tell when
the page's frame first asked for the site and when the site's first frame was on screen (the
site reports that itself, from its second animation frame after load).

Given a certificate, it serves over HTTPS with connections kept open between requests, as a real
site does; the name in its address is then the certificate's, reached through a name server and
a proxy of the benchmark's (bench/slow_network.py). Over HTTPS it speaks HTTP/2 to clients that
offer it in the handshake (ALPN), as real sites do, while `http2` is set; HTTP/1.1 otherwise.
The setting applies to connections made after it changes."""

import socket
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import h2.config
import h2.connection
import h2.events
import h2.exceptions

FILES = Path(__file__).resolve().parent / "site"
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript"}
ENTRY = "/?appver=1.0.1"


class TestSite:
    def __init__(self, port, tls=None):
        """tls: (certificate file, key file, the address's scheme://host[:port]), or None."""
        self.address = (tls[2] if tls else f"http://127.0.0.1:{port}") + ENTRY
        self.hits = []  # (time.monotonic(), path, protocol) of each request
        self.lock = threading.Condition()
        self.http2 = True
        site = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1" if tls else "HTTP/1.0"

            def do_GET(self):
                site.note(self.path, "HTTP/1.1" if tls else "HTTP/1.0")
                status, content_type, body = site.answer(self.path)
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        if tls:
            contexts = {}
            for http2, offered in ((True, ["h2", "http/1.1"]), (False, ["http/1.1"])):
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(tls[0], tls[1])
                context.set_alpn_protocols(offered)
                contexts[http2] = context
            self.server = TLSServer(("127.0.0.1", port), Handler,
                                    lambda: contexts[self.http2], self)
        else:
            self.server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def note(self, path, protocol):
        with self.lock:
            self.hits.append((time.monotonic(), path, protocol))
            self.lock.notify_all()

    @staticmethod
    def answer(path):
        """(status, content type, body) for a path of the site."""
        name = "index.html" if path.startswith("/?") or path == "/" else \
            path.split("?")[0].removeprefix("/site/")
        file = FILES / name
        body = file.read_bytes() if file.parent == FILES and file.is_file() else b""
        return (200 if body else 204), TYPES.get(file.suffix, "text/plain"), body

    def wait_for(self, prefix, since, timeout=60):
        """When the first request for a path starting with `prefix` arrived after `since`."""
        return self.first(prefix, since, timeout)[0]

    def first(self, prefix, since, timeout=60):
        """(time, path, protocol) of the first request for a path starting with `prefix` after
        `since`."""
        with self.lock:
            deadline = time.monotonic() + timeout
            while True:
                for hit in self.hits:
                    if hit[0] >= since and hit[1].startswith(prefix):
                        return hit
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"nothing asked for {prefix}")
                self.lock.wait(left)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class TLSServer(ThreadingHTTPServer):
    """Shakes hands on each connection's own thread, so one slow client holds up no other, and
    serves HTTP/2 where the handshake agreed on it."""

    def __init__(self, address, handler, context, site):
        self.context, self.site = context, site
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        try:
            request = self.context().wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return  # a client that gave up, or refused the certificate
        if request.selected_alpn_protocol() == "h2":
            serve_http2(request, self.site)
            return
        try:
            super().finish_request(request, client_address)
        finally:
            request.close()

    def handle_error(self, request, client_address):
        pass  # clients drop kept-open connections when they are killed


def serve_http2(sock, site):
    """One HTTP/2 connection until the client closes it: each request answered as it ends, its
    body sent as the peer's flow-control windows allow."""
    connection = h2.connection.H2Connection(
        h2.config.H2Configuration(client_side=False, header_encoding="utf-8"))
    connection.initiate_connection()
    waiting = {}  # stream id: body still to send

    def send_what_fits():
        for stream in list(waiting):
            body = waiting[stream]
            while body:
                size = min(len(body), connection.local_flow_control_window(stream),
                           connection.max_outbound_frame_size)
                if size <= 0:
                    break
                connection.send_data(stream, body[:size])
                body = body[size:]
            if body:
                waiting[stream] = body
            else:
                connection.end_stream(stream)
                del waiting[stream]

    try:
        sock.sendall(connection.data_to_send())
        while data := sock.recv(65536):
            for event in connection.receive_data(data):
                if isinstance(event, h2.events.RequestReceived):
                    path = dict(event.headers).get(":path", "/")
                    site.note(path, "HTTP/2")
                    status, content_type, body = site.answer(path)
                    connection.send_headers(event.stream_id, [
                        (":status", str(status)), ("content-type", content_type),
                        ("content-length", str(len(body))), ("cache-control", "no-store")],
                        end_stream=not body)
                    if body:
                        waiting[event.stream_id] = body
                elif isinstance(event, h2.events.StreamReset):
                    waiting.pop(event.stream_id, None)
                elif isinstance(event, h2.events.ConnectionTerminated):
                    return
            send_what_fits()
            sock.sendall(connection.data_to_send())
    except (OSError, ssl.SSLError, h2.exceptions.ProtocolError):
        pass  # a client killed mid-exchange
    finally:
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        sock.close()
