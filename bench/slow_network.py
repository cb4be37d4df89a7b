"""A network with a set round trip, on loopback: these kernels have no queueing discipline that
delays packets, so the delay is made here, in user space.

DelayingProxy   a TCP proxy in front of a server: each direction's data arrives half a round trip
                after it was sent, and a new connection's first data a full round trip later
                still, as if the client had waited for the handshake before sending.
DelayingNameServer
                answers one host name with a loopback address, one round trip after the question;
                every other name does not exist.
Both run on threads of their own until close().
CachingResolver
                dnsmasq in front of a name server, as a desktop's own caching resolver stands
                between its programs and the network's (systemd-resolved's stub on most Linux
                desktops, the DNS Client service on Windows): it answers from its cache what it
                was asked before, and asks once for what several ask at the same time."""

import asyncio
import shutil
import socket
import subprocess
import threading
import time

from dnslib import QTYPE, RCODE, RR, SOA, A, DNSRecord


class DelayingProxy:
    def __init__(self, listen, target, round_trip):
        """listen and target are (host, port), port 0 for any free one (then see .port);
        round_trip in seconds, which may be changed between connections."""
        self.target, self.round_trip = target, round_trip
        self.opened = []  # when each connection was accepted, by time.monotonic()
        self.serving = set()
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(listen, ready), daemon=True)
        self.thread.start()
        ready.wait()
        if self.error:
            raise self.error

    def _run(self, listen, ready):
        asyncio.set_event_loop(self.loop)
        self.error = None
        try:
            self.server = self.loop.run_until_complete(
                asyncio.start_server(self._serve, *listen, reuse_address=True))
        except OSError as error:
            self.error = error
            ready.set()
            return
        self.port = self.server.sockets[0].getsockname()[1]
        ready.set()
        self.loop.run_forever()

    async def _serve(self, client_reader, client_writer):
        opened = self.loop.time()
        self.opened.append(time.monotonic())
        # The loop holds its tasks weakly: a connection both of whose ends wait must stay alive.
        task = asyncio.current_task()
        self.serving.add(task)
        task.add_done_callback(self.serving.discard)
        try:
            server_reader, server_writer = await asyncio.open_connection(*self.target)
        except OSError:
            client_writer.close()
            return
        half = self.round_trip / 2
        # The client's bytes can leave only once the handshake's round trip is over.
        upstream = self._pump(client_reader, server_writer,
                              lambda now: max(now, opened + self.round_trip) + half)
        downstream = self._pump(server_reader, client_writer, lambda now: now + half)
        try:
            await asyncio.gather(upstream, downstream, return_exceptions=True)
        finally:
            for writer in (client_writer, server_writer):
                writer.close()

    async def _pump(self, reader, writer, due_of):
        """Copies reader to writer, each chunk delivered at due_of(time it was read); order kept."""
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, chunk = await queue.get()
                await asyncio.sleep(max(0.0, due - self.loop.time()))
                if not chunk:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(chunk)
                await writer.drain()

        delivering = asyncio.ensure_future(deliver())
        try:
            while True:
                chunk = await reader.read(65536)
                queue.put_nowait((due_of(self.loop.time()), chunk))
                if not chunk:
                    break
            await delivering
        except (OSError, asyncio.CancelledError):
            delivering.cancel()
        finally:
            if not delivering.done():
                delivering.cancel()

    def close(self):
        async def shut_down():
            self.server.close()
            tasks = asyncio.all_tasks() - {asyncio.current_task()}
            for task in tasks:
                task.cancel()
            await asyncio.gather(*tasks, return_exceptions=True)

        if not self.error:
            asyncio.run_coroutine_threadsafe(shut_down(), self.loop).result(10)
            self.loop.call_soon_threadsafe(self.loop.stop)
            self.thread.join(10)
        self.loop.close()


class DelayingNameServer:
    def __init__(self, listen, name, address, round_trip):
        self.name, self.address, self.round_trip = name.rstrip(".").lower(), address, round_trip
        self.asked = []  # when each question for the name came, by time.monotonic()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(listen)
        self.port = self.sock.getsockname()[1]
        self.sock.settimeout(0.2)  # so close() is seen without a packet to wake the thread
        self.closed = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.closed.is_set():
            try:
                data, sender = self.sock.recvfrom(4096)
            except TimeoutError:
                continue
            except OSError:
                return
            try:
                question = DNSRecord.parse(data)
            except Exception:  # not a question we can read: no answer, as a real server would
                continue
            reply = question.reply()
            if str(question.q.qname).rstrip(".").lower() != self.name:
                reply.header.rcode = RCODE.NXDOMAIN
            else:
                self.asked.append(time.monotonic())
            if reply.header.rcode == RCODE.NOERROR and question.q.qtype == QTYPE.A:
                reply.add_answer(RR(question.q.qname, QTYPE.A, rdata=A(self.address), ttl=300))
            else:
                # Any other kind of record for the name: an empty answer, so clients stop asking.
                # With the zone's authority, as a real server gives it, which says how long a
                # cache may keep the absence.
                reply.add_auth(RR(self.name, QTYPE.SOA, ttl=300, rdata=SOA(
                    f"ns.{self.name}", f"hostmaster.{self.name}", (1, 3600, 600, 86400, 300))))
            timer = threading.Timer(self.round_trip, self._send, (reply.pack(), sender))
            timer.daemon = True
            timer.start()

    def _send(self, packet, to):
        try:
            self.sock.sendto(packet, to)
        except OSError:
            pass

    def close(self):
        self.closed.set()
        self.thread.join(5)
        self.sock.close()


class CachingResolver:
    PROBE = "probe.invalid"  # answered by dnsmasq itself, never asked upstream

    def __init__(self, listen, upstream):
        """listen and upstream are (address, port); dnsmasq listens only on that address."""
        self.listen, self.upstream = listen, upstream
        self.process = None
        self.start()

    def start(self):
        dnsmasq = shutil.which("dnsmasq") or "/usr/sbin/dnsmasq"
        host, port = self.listen
        self.process = subprocess.Popen(
            [dnsmasq, "--keep-in-foreground", "--conf-file=/dev/null", "--pid-file", "--no-resolv",
             "--no-hosts", f"--listen-address={host}", "--bind-interfaces", f"--port={port}",
             f"--server={self.upstream[0]}#{self.upstream[1]}", f"--local=/{self.PROBE}/",
             "--cache-size=1000", "--log-facility=/dev/null"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Ready once it answers a question of its own.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.settimeout(0.05)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if self.process.poll() is not None:
                    raise RuntimeError("dnsmasq did not start: " +
                                       self.process.stderr.read().decode(errors="replace").strip())
                probe.sendto(DNSRecord.question(self.PROBE).pack(), self.listen)
                try:
                    probe.recv(4096)
                    return
                except TimeoutError:
                    continue
        self.close()
        raise RuntimeError("dnsmasq did not answer")

    def forget(self):
        """Starts again with an empty cache, as after a while away from the site."""
        self.close()
        self.start()

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        if self.process:
            self.process.stderr.close()
        self.process = None
