"""One guest: qemu, its QMP events and its qemu-guest-agent; and the accelerator they run under.
Every time is the guest's clock unless a name says host."""
import base64, contextlib, json, math, os, random, select, signal, socket, subprocess, tempfile
import shlex, threading, time

from image import PASSWORD

HELPER = "/usr/libexec/zarn/zarn-shutdown"
SUDO = "sudo -S -k -p ''"  # the application's own prefix; the password goes to its stdin

PROBE_LIMIT = 15
# Seconds the agent may take to answer a command. A guest under TCG on a host whose two cores are
# shared with compilers and another guest took over 10 s once in ten restarts, right after a boot;
# an answer slower than SLOW_ANSWER is said in the log, so that slowness is seen, not hidden.
ANSWER_LIMIT = 60
SLOW_ANSWER = 5
# A kernel that runs prints its first line within a second under KVM. A /dev/kvm that opens on a
# processor without virtualisation makes qemu run nothing, and print nothing, for ever.


class Failure(Exception):
    """A scenario saw something else than it expected; the text says what."""


def poll(probe, seconds, step=0.1):
    """probe()'s first true answer within `seconds` (host time), else its last, false one."""
    end = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer or time.monotonic() >= end:
            return answer
        time.sleep(step)


# ---- the accelerator: KVM where it really runs a guest, else TCG

def forced_accel():
    """$ZARN_SYSTEM_ACCEL, checked before anything takes minutes; "" when unset."""
    forced = os.environ.get("ZARN_SYSTEM_ACCEL", "")
    if forced not in ("", "kvm", "tcg"):
        raise SystemExit(f"test-system: ZARN_SYSTEM_ACCEL is {forced!r}, not kvm or tcg")
    return forced


def choose_accel(kernel, qemu="qemu-system-x86_64", kvm="/dev/kvm", limit=PROBE_LIMIT):
    """The accelerator for the guests and why it was chosen."""
    forced = forced_accel()
    if forced:
        return forced, "set by ZARN_SYSTEM_ACCEL"
    try:
        os.close(os.open(kvm, os.O_RDWR | os.O_CLOEXEC))
    except OSError as error:
        return "tcg", f"{kvm} cannot be opened: {error.strerror}"
    failure = probe_boot(kernel, "kvm", qemu, limit)
    return ("kvm", "a probe boot ran under it") if failure is None else \
        ("tcg", f"KVM ran no guest: {failure}")


def probe_boot(kernel, accel, qemu, limit):
    """Boots `kernel` alone, printing from its first instruction on (no `quiet`, an early
    console): None once it prints its version, else why not. qemu is always ended."""
    started = time.monotonic()
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen([
            qemu, "-machine", f"pc,accel={accel}", "-m", "256", "-smp", "1", "-display", "none",
            "-nodefaults", "-no-user-config", "-nic", "none", "-no-reboot", "-serial", "stdio",
            "-kernel", str(kernel), "-append", "console=ttyS0 earlyprintk=ttyS0 panic=-1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors,
            start_new_session=True)
        printed, anything, stopped = b"", False, False
        try:
            while b"Linux version" not in printed and time.monotonic() < started + limit:
                ready, _, _ = select.select([process.stdout], [], [], 0.2)
                chunk = os.read(process.stdout.fileno(), 4096) if ready else b""
                printed, anything = printed[-64:] + chunk, anything or bool(chunk)
                if ready and not chunk:  # the end of its output: qemu has stopped
                    stopped = True
                    break
        finally:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)
            status = process.wait()
            process.stdout.close()
        if b"Linux version" in printed:
            return None
        errors.seek(0)
        said = " ".join(errors.read().decode(errors="replace").split())[-300:]
        if stopped:
            return f"qemu stopped after {time.monotonic() - started:.1f} s with status " \
                   f"{status}: {said or 'nothing said'}"
        return ("its console showed no kernel" if anything else "its console stayed empty") + \
            f" for {limit} s" + (f" ({said})" if said else "")


# ---- qemu-guest-agent

class Agent:
    """The guest's qemu-guest-agent on its virtio-serial port, one command at a time. The channel
    outlives the guest's reboots and sleeps: what an earlier boot left in it, or an answer that
    came too late, is told apart by the id that every command carries, and sync() resets the
    agent's parser after a reset cut a command off."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(str(path))
        self.buffer = b""
        self.next_id = random.getrandbits(48)

    def close(self):
        self.socket.close()

    def _answer(self, wanted, until):
        """The answer that carries `wanted` as its id or return value, else None by `until`
        (host monotonic time). Other lines are stale and dropped."""
        while True:
            line, found, rest = self.buffer.partition(b"\n")
            if found:
                self.buffer = rest
                # The sentinel 0xFF of a guest-sync-delimited answer ends whatever came before
                # it, such as a line that a reset cut off.
                with contextlib.suppress(ValueError):
                    message = json.loads(line.rpartition(b"\xff")[2])
                    if isinstance(message, dict) and wanted in (message.get("id"),
                                                                message.get("return")):
                        return message
                continue
            left = until - time.monotonic()
            if left <= 0 or not select.select([self.socket], [], [], left)[0]:
                return None
            chunk = self.socket.recv(1 << 16)
            if not chunk:
                raise OSError("qemu closed the agent's channel")
            self.buffer += chunk

    def sync(self, seconds):
        """Whether the agent answered a guest-sync-delimited within `seconds`."""
        self.next_id += 1
        request = {"execute": "guest-sync-delimited", "arguments": {"id": self.next_id}}
        self.socket.sendall(b"\xff" + json.dumps(request).encode() + b"\n")
        return self._answer(self.next_id, time.monotonic() + seconds) is not None

    def command(self, name, seconds=ANSWER_LIMIT, **arguments):
        """The command's return value; Failure when it fails or no answer comes in time."""
        self.next_id += 1
        key = f"zarn-{self.next_id}"
        request = {"execute": name, "arguments": arguments, "id": key}
        self.socket.sendall(json.dumps(request).encode() + b"\n")
        asked = time.monotonic()
        answer = self._answer(key, asked + seconds)
        if time.monotonic() - asked > SLOW_ANSWER:
            print(f"test-system: the guest's agent took {time.monotonic() - asked:.1f} s to "
                  f"answer {name}", flush=True)
        if answer is None:
            raise Failure(f"the guest's agent did not answer {name} within {seconds} s")
        if "error" in answer:
            raise Failure(f"the guest's agent: {name}: {answer['error'].get('desc')}")
        return answer.get("return")

    def run(self, script, seconds):
        """Runs a bash script as root, stderr with stdout, under the guest's own `timeout` of the
        same length: its exit status (124 past the limit) and output."""
        try:
            pid = self.command("guest-exec", path="/usr/bin/timeout", arg=[
                "-k", "5", str(math.ceil(seconds)), "/bin/bash", "-c", "exec 2>&1\n" + script],
                **{"capture-output": True})["pid"]
            end, pause = time.monotonic() + seconds + 10, 0.02
            while True:
                status = self.command("guest-exec-status", pid=pid)
                if status.get("exited"):
                    break
                if time.monotonic() > end:
                    raise Failure(f"no end within {seconds} s")
                # Short commands are done at once; long ones are asked less often.
                time.sleep(pause)
                pause = min(0.25, pause * 1.5)
        except Failure as failure:
            raise Failure(f"{failure}, running: {script}") from failure
        out = base64.b64decode(status.get("out-data", "")).decode(errors="replace")
        code = status["exitcode"] if "exitcode" in status else 128 + status.get("signal", 0)
        return code, out.rstrip("\n")


# ---- the guest

class Guest:
    def __init__(self, name, image, workdir, package_disk, accel):
        self.name, self.image, self.dir, self.package_disk = name, image, workdir, package_disk
        self.accel = accel
        self.overlay = workdir / f"{name}.qcow2"
        self.installed = None  # the disk as the install left it, once saved
        self._overlay_on(image / "base.img", "raw")
        self.qemu = self.agent = None
        self.offset = 0.0  # guest clock minus host clock
        self.log = workdir / f"{name}.qemu"
        self.console = workdir / f"{name}.console"

    def _overlay_on(self, backing, form):
        self.overlay.unlink(missing_ok=True)
        subprocess.run(["qemu-img", "create", "-q", "-f", "qcow2", "-F", form, "-b",
                        str(backing), str(self.overlay)], check=True)

    def boot(self):
        """Starts qemu and waits until the agent answers."""
        d, s = self.dir, self.name
        for sock in (d / f"{s}.qmp", d / f"{s}.qga"):
            sock.unlink(missing_ok=True)
        # This boot's part of qemu's log and of the console, which every boot appends to.
        self.log_start = self.log.stat().st_size if self.log.exists() else 0
        self.console_start = self.console.stat().st_size if self.console.exists() else 0
        with open(self.log, "a") as log:
            self.qemu = subprocess.Popen([
                "qemu-system-x86_64", "-machine", f"pc,accel={self.accel}", "-m", "1024",
                "-smp", "1", "-display", "none", "-nodefaults", "-no-user-config", "-nic", "none",
                "-rtc", "base=utc", "-global", "PIIX4_PM.disable_s3=0",
                "-chardev", f"file,id=con,path={self.console},append=on", "-serial", "chardev:con",
                "-device", "virtio-serial",
                "-chardev", f"socket,id=qga,path={d / s}.qga,server=on,wait=off",
                "-device", "virtserialport,chardev=qga,name=org.qemu.guest_agent.0",
                "-qmp", f"unix:{d / s}.qmp,server=on,wait=off",
                "-kernel", str(self.image / "vmlinuz"), "-initrd", str(self.image / "initrd.img"),
                "-append", "root=/dev/vda rw console=ttyS0,115200 quiet",
                "-drive", f"file={self.overlay},format=qcow2,if=virtio,id=disk",
                "-drive", f"file={self.package_disk},format=raw,if=virtio,readonly=on"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        if not poll(lambda: self.check_running() or
                    all((d / f"{s}.{k}").exists() for k in ("qga", "qmp")), 10):
            raise Failure("qemu made no sockets within 10 s")
        self.events, self.replies, self.lock = [], [], threading.Condition()
        self.qmp = socket.socket(socket.AF_UNIX)
        self.qmp.connect(str(d / f"{s}.qmp"))
        threading.Thread(target=self._read_qmp, args=(self.qmp.makefile("rb"),), daemon=True).start()
        self.qmp_command("qmp_capabilities")
        self.agent = Agent(d / f"{s}.qga")
        self.wait_for_agent(240)

    def check_running(self):
        """Raises Failure, with what qemu said, once qemu has stopped."""
        if self.qemu.poll() is not None:
            with open(self.log, "rb") as log:
                log.seek(self.log_start)
                said = log.read().decode(errors="replace").strip()
            raise Failure(f"qemu stopped with status {self.qemu.returncode}: "
                          f"{said.splitlines()[-1] if said else 'nothing said'}")

    def console_tail(self, lines=15):
        """The last lines that the guest's console showed in this boot."""
        with open(self.console, "rb") as console:
            console.seek(self.console_start)
            return "".join(console.read().decode(errors="replace").splitlines(True)[-lines:])

    def _read_qmp(self, stream):
        for line in stream:
            message = json.loads(line)
            with self.lock:
                if "event" in message:
                    t = message["timestamp"]
                    self.events.append((message["event"], t["seconds"] + t["microseconds"] / 1e6))
                elif "return" in message or "error" in message:
                    self.replies.append(message)
                self.lock.notify_all()
        with self.lock:
            self.events.append(("QMP-CLOSED", time.time()))
            self.lock.notify_all()

    def qmp_command(self, command, **arguments):
        with self.lock:
            self.replies.clear()
            self.qmp.sendall(json.dumps({"execute": command, "arguments": arguments}).encode())
            if not self.lock.wait_for(lambda: self.replies, 10):
                raise Failure(f"QMP {command}: no answer")
            return self.replies.pop(0).get("return")

    def status(self):
        try:
            return self.qmp_command("query-status")["status"]
        except (Failure, OSError):
            return "gone"

    def run(self, script, timeout=120, check=True):
        """Runs a bash script as root in the guest; its exit status and output (stderr included)."""
        try:
            status, out = self.agent.run(script, timeout)
        except OSError as error:
            raise Failure(f"the guest's agent: {error}, running: {script}") from error
        if check and status != 0:
            raise Failure(f"{script}\n  exited {status}: {out}")
        return status, out

    def wait_for_agent(self, limit):
        """Syncs with the agent until it answers: after a boot or a wake, it comes when the guest
        is ready for it. Then the guest's clock is read."""
        end = time.monotonic() + limit
        while True:
            self.check_running()
            try:
                if self.agent.sync(min(3, max(0.1, end - time.monotonic()))):
                    break
            except OSError:  # qemu went with the socket; checked above
                time.sleep(0.1)
            if time.monotonic() >= end:
                raise Failure(f"the guest's agent did not answer within {limit} s")
        before = time.time()
        guest = float(self.run("date +%s.%N")[1])
        self.offset = guest - (before + time.time()) / 2

    def save_installed(self):
        """Makes the disk as it is now the installed image, which reinstall() boots again: while
        the guest's file systems are frozen, qemu puts a new overlay on top, and the guest goes on
        writing there."""
        self.run("sync")
        top = self.dir / f"{self.name}-since-install.qcow2"
        self.agent.command("guest-fsfreeze-freeze", 60)
        try:
            self.qmp_command("blockdev-snapshot-sync", device="disk", format="qcow2",
                             **{"snapshot-file": str(top)})
        finally:
            self.agent.command("guest-fsfreeze-thaw", 60)
        disk = next(b for b in self.qmp_command("query-block") if b["device"] == "disk")
        if disk["inserted"]["file"] != str(top):
            raise Failure(f"qemu did not move the disk to {top}")
        self.installed, self.overlay = self.overlay, top

    def reinstall(self):
        """Boots the guest again from its installed image, whatever the last boot left."""
        self.stop()
        self._overlay_on(self.installed, "qcow2")
        self.boot()

    def stop(self):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        if self.agent:
            self.agent.close()
            self.agent = None

    def event(self, name, until_guest_time, since=0.0):
        """Guest time of the first `name` event after host time `since`, or None by the limit."""
        def found():
            return next((t for e, t in self.events if e == name and t >= since), None)
        with self.lock:
            self.lock.wait_for(lambda: found() is not None or any(
                e == "QMP-CLOSED" for e, _ in self.events),
                max(0.0, until_guest_time - self.offset - time.time()))
            t = found()
        return None if t is None else t + self.offset

    def powered_off(self):
        return any(e == "SHUTDOWN" for e, _ in self.events)

    def now(self):
        return time.time() + self.offset

    def sleep_until(self, guest_time):
        time.sleep(max(0.0, guest_time - self.now()))

    def next_minute(self, lead):
        """The first whole minute of the guest's clock at least `lead` seconds away."""
        return math.ceil((self.now() + lead) / 60) * 60

    # ---- alice and the helper

    def schedule(self, tail, deadline, password=PASSWORD, check=True):
        """Schedules as the application does: alice's sudo with the password on its stdin."""
        return self.as_alice(f"{SUDO} {HELPER} {tail} $(date -d @{deadline} +%y%m%d%H%M)",
                             password, check)

    def as_alice(self, command, password, check=True):
        return self.run(f"printf '%s\\n' {shlex.quote(password)} | runuser -u alice -- "
                        f"sh -c {shlex.quote(command)}", check=check)

    def task_pid(self):
        return self.run("pgrep -x -u root zarn-shutdown || true")[1].strip()

    def journal(self, boot=None):
        """The helper's lines of this boot, or of the boot of that id. Not `-b -1`: a clock set
        back puts an earlier boot's entries after a later one's, and boot offsets follow them."""
        which = f"_BOOT_ID={boot}" if boot else "-b 0"
        return self.run(f"journalctl {which} -t zarn-shutdown -o cat --no-pager")[1]

    def clock(self, t, form="%H:%M"):
        """The guest's local time `t` as `date` writes it: the notices name their time so."""
        return self.run(f"date -d @{t} +{form}")[1].strip()

    def boot_id(self):
        return self.run("cat /proc/sys/kernel/random/boot_id")[1].strip().replace("-", "")
