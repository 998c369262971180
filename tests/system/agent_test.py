#!/usr/bin/env python3
"""guest.Agent against a stand-in for qemu-guest-agent on a Unix socket: what a reset or a late
answer leaves in the channel is never taken for the answer awaited."""
import json, socket, sys, tempfile, threading, unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guest  # noqa: E402


class AgentChannel(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="zarn-agent-")
        path = Path(self.dir.name) / "qga"
        self.server = socket.socket(socket.AF_UNIX)
        self.server.bind(str(path))
        self.server.listen(1)
        self.agent = guest.Agent(path)
        self.peer, _ = self.server.accept()

    def tearDown(self):
        self.agent.close()
        self.peer.close()
        self.server.close()
        self.dir.cleanup()

    def answer(self, before, reply):
        """Reads one request, then sends `before` and the answer made by `reply(request)`, in
        pieces, from a thread of its own."""
        def serve():
            request = b""
            while not request.endswith(b"\n"):
                request += self.peer.recv(4096)
            message = json.loads(request.lstrip(b"\xff"))
            out = before + (reply(message) if reply else b"")
            for i in range(0, len(out), 7):
                self.peer.sendall(out[i:i + 7])
        thread = threading.Thread(target=serve)
        thread.start()
        return thread

    def test_answers(self):
        def sync_answer(m):
            return b"\xff" + json.dumps({"return": m["arguments"]["id"]}).encode() + b"\n"

        def command_answer(m):
            return json.dumps({"return": {"pid": 7}, "id": m["id"]}).encode() + b"\n"

        stale = b'\xff{"return": 12}\n{"return": {"pid": 3}, "id": "zarn-1"}\n{"ret'  # cut off
        # (what comes first, how the answer is made, call, expected)
        rows = [
            ("a sync after stale answers and a line cut off by a reset", stale, sync_answer,
             lambda: self.agent.sync(2), True),
            ("a command after another command's late answer", stale + b"\n", command_answer,
             lambda: self.agent.command("guest-exec", 2), {"pid": 7}),
            ("a sync that the guest does not answer", b"", None,
             lambda: self.agent.sync(0.3), False),
        ]
        for name, before, reply, call, expected in rows:
            with self.subTest(name):
                thread = self.answer(before, reply)
                self.assertEqual(call(), expected)
                thread.join()

    def test_errors(self):
        # (what the guest answers, words of the failure)
        rows = [
            (lambda m: json.dumps({"error": {"desc": "no such pid"}, "id": m["id"]}).encode() +
             b"\n", "no such pid"),
            (None, "did not answer guest-exec-status within 0.3 s"),
        ]
        for reply, words in rows:
            with self.subTest(words):
                thread = self.answer(b"", reply)
                with self.assertRaises(guest.Failure) as failure:
                    self.agent.command("guest-exec-status", 0.3, pid=1)
                self.assertIn(words, str(failure.exception))
                thread.join()


if __name__ == "__main__":
    unittest.main()
