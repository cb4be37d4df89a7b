"""The benchmark's slow network does what it says: data arrives intact and late by the set round
trip, a new connection's first exchange later by one more, and the name server answers its one
name late, and no other; the caching resolver in front of it asks it once for what it has been
asked before or is being asked at the moment, until it forgets. Only lower bounds are checked
for delays: load can add delay, never remove it."""

import socket
import threading
import time
import unittest

from dnslib import QTYPE, RCODE, DNSRecord

from slow_network import CachingResolver, DelayingNameServer, DelayingProxy

ROUND_TRIP = 0.2


def echo_server():
    """A loopback server that sends back what it gets, each connection on its own thread."""
    server = socket.create_server(("127.0.0.1", 0))

    def serve(conn):
        with conn:
            while data := conn.recv(65536):
                conn.sendall(data)

    def accept():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return server


def exchange(conn, data):
    """Sends data, reads the same amount back; (what came back, seconds it took)."""
    start = time.monotonic()
    conn.sendall(data)
    back = b""
    while len(back) < len(data):
        chunk = conn.recv(65536)
        if not chunk:
            break
        back += chunk
    return back, time.monotonic() - start


class Proxy(unittest.TestCase):
    def setUp(self):
        self.server = echo_server()
        self.addCleanup(self.server.close)
        self.proxy = DelayingProxy(("127.0.0.1", 0), self.server.getsockname(), ROUND_TRIP)
        self.addCleanup(self.proxy.close)

    def test_data_arrives_intact_and_late(self):
        big = bytes(range(256)) * 4096  # 1 MiB: several reads, which must keep their order
        with socket.create_connection(("127.0.0.1", self.proxy.port)) as conn:
            start = time.monotonic()
            back, _ = exchange(conn, b"hello")
            first = time.monotonic() - start
            self.assertEqual(back, b"hello")
            back, later = exchange(conn, big)
            self.assertEqual(back, big)
        self.assertGreaterEqual(first, 2 * ROUND_TRIP, "the handshake's round trip was not added")
        self.assertGreaterEqual(later, ROUND_TRIP)
        self.assertEqual(len(self.proxy.opened), 1)

    def test_no_delay_at_zero_round_trip_still_carries_data(self):
        self.proxy.round_trip = 0
        with socket.create_connection(("127.0.0.1", self.proxy.port)) as conn:
            self.assertEqual(exchange(conn, b"x" * 100000)[0], b"x" * 100000)

    def test_end_of_data_reaches_the_client(self):
        with socket.create_connection(("127.0.0.1", self.proxy.port)) as conn:
            exchange(conn, b"ping")
            conn.shutdown(socket.SHUT_WR)  # the echo server then closes, which must come back
            conn.settimeout(10)
            self.assertEqual(conn.recv(10), b"")


class NameServer(unittest.TestCase):
    def setUp(self):
        self.names = DelayingNameServer(("127.0.0.1", 0), "music.test", "127.0.0.1", ROUND_TRIP)
        self.addCleanup(self.names.close)
        self.client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.client.settimeout(10)
        self.addCleanup(self.client.close)

    def ask(self, name, kind="A"):
        return ask(self.client, ("127.0.0.1", self.names.port), name, kind)

    def test_answers(self):
        # name, kind, answer code, addresses, whether the zone's authority comes with it (which
        # lets a cache keep an absence)
        cases = [
            ("music.test", "A", RCODE.NOERROR, ["127.0.0.1"], False),
            ("MUSIC.test.", "A", RCODE.NOERROR, ["127.0.0.1"], False),
            ("music.test", "AAAA", RCODE.NOERROR, [], True),
            ("other.test", "A", RCODE.NXDOMAIN, [], True),
        ]
        for name, kind, code, addresses, authority in cases:
            with self.subTest(name=name, kind=kind):
                answer, took = self.ask(name, kind)
                self.assertEqual(answer.header.rcode, code)
                self.assertEqual([str(rr.rdata) for rr in answer.rr if rr.rtype == QTYPE.A],
                                 addresses)
                self.assertEqual([rr.rtype for rr in answer.auth],
                                 [QTYPE.SOA] if authority else [])
                self.assertGreaterEqual(took, ROUND_TRIP)
        self.assertEqual(len(self.names.asked), 3, "questions for the name are counted")

    def test_unreadable_question_gets_no_answer_and_the_server_goes_on(self):
        self.client.sendto(b"\x00garbage", ("127.0.0.1", self.names.port))
        answer, _ = self.ask("music.test")
        self.assertEqual(str(answer.rr[0].rdata), "127.0.0.1")


def ask(client, server, name, kind="A"):
    """One question from `client`; (the answer, seconds it took)."""
    start = time.monotonic()
    client.sendto(DNSRecord.question(name, kind).pack(), server)
    answer = DNSRecord.parse(client.recv(4096))
    return answer, time.monotonic() - start


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Resolver(unittest.TestCase):
    def setUp(self):
        self.names = DelayingNameServer(("127.0.0.1", 0), "music.test", "127.0.0.1", ROUND_TRIP)
        self.addCleanup(self.names.close)
        self.address = ("127.0.0.1", free_udp_port())
        self.resolver = CachingResolver(self.address, ("127.0.0.1", self.names.port))
        self.addCleanup(self.resolver.close)

    def ask(self, name, kind="A"):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
            client.settimeout(10)
            return ask(client, self.address, name, kind)

    def test_answers_again_from_its_cache_until_it_forgets(self):
        for kind, addresses in (("A", ["127.0.0.1"]), ("AAAA", [])):
            with self.subTest(kind=kind):
                asked = len(self.names.asked)
                for _ in range(2):
                    answer, _ = self.ask("music.test", kind)
                    self.assertEqual([str(rr.rdata) for rr in answer.rr], addresses)
                self.assertEqual(len(self.names.asked), asked + 1,
                                 "the second question was not answered from the cache")
        self.resolver.forget()
        _, took = self.ask("music.test")
        self.assertGreaterEqual(took, ROUND_TRIP, "forgetting kept the cache")
        self.assertEqual(len(self.names.asked), 3)

    def test_asks_once_for_what_two_ask_at_the_same_time(self):
        took = []
        first = threading.Thread(target=lambda: took.append(self.ask("music.test")[1]))
        first.start()
        time.sleep(ROUND_TRIP / 2)
        _, second = self.ask("music.test")
        first.join()
        self.assertEqual(len(self.names.asked), 1)
        self.assertLess(second, ROUND_TRIP, "the second waited for a question of its own")
        self.assertGreaterEqual(took[0], ROUND_TRIP)


if __name__ == "__main__":
    unittest.main()
