"""The benchmark's test site over HTTPS speaks what it offers in the handshake: HTTP/2 to a client
that asks for it while HTTP/2 is on, HTTP/1.1 otherwise, and serves the same files either way,
noting each request with the protocol it came over."""

import socket
import ssl
import tempfile
import unittest
from pathlib import Path

import h2.config
import h2.connection
import h2.events

from latency import make_certificates
from test_site import ENTRY, FILES, TestSite


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def connect(port, authority, offered):
    """A TLS connection trusting only the test authority; the protocols offered in the handshake."""
    context = ssl.create_default_context(cafile=str(authority))
    context.set_alpn_protocols(offered)
    raw = socket.create_connection(("127.0.0.1", port), timeout=10)
    return context.wrap_socket(raw, server_hostname="music.test")


def get_over_http2(conn, paths):
    """Asks for every path at once on one connection; {path: (status, body)}."""
    client = h2.connection.H2Connection(h2.config.H2Configuration(header_encoding="utf-8"))
    client.initiate_connection()
    streams = {}
    for path in paths:
        stream = client.get_next_available_stream_id()
        client.send_headers(stream, [(":method", "GET"), (":scheme", "https"),
                                     (":authority", "music.test"), (":path", path)],
                            end_stream=True)
        streams[stream] = path
    conn.sendall(client.data_to_send())
    answers = {stream: [None, b""] for stream in streams}
    done = set()
    while len(done) < len(streams):
        data = conn.recv(65536)
        if not data:
            break
        for event in client.receive_data(data):
            if isinstance(event, h2.events.ResponseReceived):
                answers[event.stream_id][0] = int(dict(event.headers)[":status"])
            elif isinstance(event, h2.events.DataReceived):
                answers[event.stream_id][1] += event.data
                client.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
            elif isinstance(event, h2.events.StreamEnded):
                done.add(event.stream_id)
        conn.sendall(client.data_to_send())
    return {streams[s]: tuple(answer) for s, answer in answers.items()}


def get_over_http1(conn, path):
    conn.sendall(f"GET {path} HTTP/1.1\r\nHost: music.test\r\n\r\n".encode())
    reply = conn.makefile("rb")
    status = int(reply.readline().split()[1])
    length = 0
    while (line := reply.readline()) not in (b"\r\n", b""):
        name, _, value = line.decode().partition(":")
        if name.lower() == "content-length":
            length = int(value)
    return status, reply.read(length)


class Protocols(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        authority, certificate, key, _ = make_certificates(Path(cls.folder.name))
        cls.authority = authority
        cls.port = free_port()
        cls.site = TestSite(cls.port, tls=(certificate, key, "https://music.test"))

    @classmethod
    def tearDownClass(cls):
        cls.site.close()
        cls.folder.cleanup()

    def setUp(self):
        self.site.http2 = True

    def test_speaks_what_the_handshake_agreed(self):
        cases = [  # HTTP/2 on, protocols the client offers, the one agreed
            (True, ["h2", "http/1.1"], "h2"),
            (True, ["http/1.1"], "http/1.1"),
            (False, ["h2", "http/1.1"], "http/1.1"),
        ]
        for http2, offered, agreed in cases:
            with self.subTest(http2=http2, offered=offered):
                self.site.http2 = http2
                before = len(self.site.hits)
                with connect(self.port, self.authority, offered) as conn:
                    self.assertEqual(conn.selected_alpn_protocol(), agreed)
                    if agreed == "h2":
                        status, body = get_over_http2(conn, [ENTRY])[ENTRY]
                    else:
                        status, body = get_over_http1(conn, ENTRY)
                self.assertEqual((status, body), (200, (FILES / "index.html").read_bytes()))
                self.assertEqual([hit[1:] for hit in self.site.hits[before:]],
                                 [(ENTRY, "HTTP/2" if agreed == "h2" else "HTTP/1.1")])

    def test_answers_requests_side_by_side_on_one_http2_connection(self):
        paths = [ENTRY, "/site/app.css", "/site/app.js", "/site/frame?at=1&shown=2"]
        with connect(self.port, self.authority, ["h2"]) as conn:
            answers = get_over_http2(conn, paths)
        self.assertEqual(answers, {
            ENTRY: (200, (FILES / "index.html").read_bytes()),
            "/site/app.css": (200, (FILES / "app.css").read_bytes()),
            "/site/app.js": (200, (FILES / "app.js").read_bytes()),
            "/site/frame?at=1&shown=2": (204, b""),
        })

    def test_a_body_larger_than_the_window_arrives_whole(self):
        # The client's initial window (64 KiB less one) is smaller than this body, so the rest
        # must wait for the client's window updates.
        big = FILES / "big.txt"
        big.write_bytes(bytes(range(256)) * 1024)
        self.addCleanup(big.unlink)
        with connect(self.port, self.authority, ["h2"]) as conn:
            status, body = get_over_http2(conn, ["/site/big.txt"])["/site/big.txt"]
        self.assertEqual((status, body), (200, big.read_bytes()))


if __name__ == "__main__":
    unittest.main()
