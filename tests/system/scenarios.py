"""The scenarios: each takes a booted guest, returns what it measured against its deadline T,
or raises Failure with what it saw. GUESTS says which guest runs which, in order."""
import re, shlex, time

from desktop import (SLACK, at, first_warning, listen, listen_dunst, notice, notify_calls, press,
                     shown, unlisten, warned, within)
from guest import HELPER, SUDO, Failure, poll
from image import PASSWORD


def install(g):
    """The package installed with apt as a user would, and the guest's test programs beside it."""
    g.run("mkdir -p /mnt/package && mount -o ro /dev/vdb /mnt/package && "
          "/mnt/package/zarn-guest-install; status=$?; umount /mnt/package; exit $status",
          timeout=300)
    return "installed"


def one_task(g):
    """A second task is refused; the terminal's `zarn --show` prints the first one's record."""
    g.deadline = g.next_minute(50)
    g.schedule("-h", g.deadline)
    status, out = g.schedule("-h", g.deadline, check=False)
    if status == 0 or "a task is already scheduled" not in out:
        raise Failure(f"second schedule: exit {status}: {out}")
    record = g.run(f"runuser -u alice -- {HELPER} --show")[1]
    answer = g.run("runuser -u alice -- env -u DISPLAY zarn --show", check=False)
    if answer != (0, record) or record.split()[:1] != [g.task_pid()]:
        raise Failure(f"zarn --show: {answer}; the record: {record!r}")
    return "second refused: " + out.strip().splitlines()[-1] + "; zarn --show printed the record"


def cancel(g):
    pid = g.task_pid()
    listen(g)
    status, out = g.as_alice(f"{SUDO} {HELPER} -c {pid}", "wrong " + PASSWORD, check=False)
    if status == 0 or g.task_pid() != pid:
        raise Failure(f"a wrong password: exit {status}: {out}; task now {g.task_pid() or 'gone'}")
    result = end_task(g, pid) + "; " + notice(g, f"at {g.clock(g.deadline)} is cancelled",
                                              g.deadline)
    unlisten(g)
    return result


def cancel_task(g, pid):
    """End Task's command with the right password; what --show printed right after it. Returns
    once the process has ended: the record goes at once, but the process still tells the user,
    which may start a server first, so a scenario that then ends the servers ends them all."""
    g.as_alice(f"{SUDO} {HELPER} -c {pid}", PASSWORD)
    shown = g.run(f"runuser -u alice -- {HELPER} --show", check=False)[1]
    g.run(f"zarn-poll 40 '! kill -0 {pid} 2>/dev/null'", check=False)
    return shown


def end_task(g, pid):
    """End Task's command with the right password ends the task: nothing happens at T."""
    shown = cancel_task(g, pid)
    if shown or g.task_pid():
        raise Failure(f"the right password left --show {shown!r}, pid {g.task_pid() or 'none'}")
    g.sleep_until(g.deadline + SLACK)
    if g.status() != "running" or g.event("SHUTDOWN", 0) is not None:
        raise Failure(f"the guest at T+{SLACK} s: {g.status()}")
    return f"running at T+{SLACK} s"


def upgrade(g):
    """The package installed again under a waiting task: the probe still finds it, End Task ends it."""
    g.deadline = g.next_minute(40)
    g.schedule("-h", g.deadline)
    g.run("mount -o ro /dev/vdb /mnt/package && dpkg -i /mnt/package/zarn_*.deb >/tmp/dpkg.log "
          "2>&1 || { cat /tmp/dpkg.log; exit 1; }; umount /mnt/package", timeout=300)
    pid = g.task_pid()
    exe = g.run(f"readlink /proc/{pid}/exe")[1]
    shown = g.run(f"runuser -u alice -- {HELPER} --show")[1]
    if "(deleted)" not in exe or shown.split()[:1] != [pid]:
        raise Failure(f"pid {pid} runs {exe}; --show as alice: {shown!r}")
    return "file replaced, probe found it; " + end_task(g, pid)


def clock_jump(g):
    deadline = g.next_minute(20)
    g.schedule("-h", deadline)
    g.run(f"date -s @{deadline + 360} >/dev/null")
    time.sleep(SLACK)
    status, journal = g.status(), g.journal()
    g.run(f"date -s @{time.time() + g.offset:.3f} >/dev/null")
    if status != "running" or g.task_pid() or "missed" not in journal:
        raise Failure(f"status {status}, task {g.task_pid() or 'gone'}, journal:\n{journal}")
    return "clock set to T+6 min: not acted, logged as missed"


def sleep(g):
    deadline, since = g.next_minute(20), time.time()
    g.schedule("-s", deadline)
    suspended = g.event("SUSPEND", deadline + SLACK + 20, since)
    g.qmp_command("system_wakeup")
    g.wait_for_agent(60)
    if not within(suspended, deadline) or g.task_pid():
        raise Failure(f"suspended {at(suspended, deadline)}, task {g.task_pid() or 'gone'}, "
                      f"journal:\n{g.journal()}")
    return f"suspended {at(suspended, deadline)}"


def warnings(g):
    """Leaves its task to power_off; the notification server ends with the guest."""
    listen(g)
    g.deadline, g.since = g.next_minute(320), time.time()
    g.schedule("-h", g.deadline)
    g.sleep_until(g.deadline - 45)
    calls = notify_calls(g)
    if not warned(calls, g.deadline):
        raise Failure(f"Notify calls: {shown(calls, g.deadline)}; journal:\n{g.journal()}")
    return "Notify with Cancel and Postpone at " + \
        ", ".join(at(c.time, g.deadline) for c in calls if c.keys)


def power_off(g):
    if not hasattr(g, "since"):
        g.deadline, g.since = g.next_minute(20), time.time()
        g.schedule("-h", g.deadline)
    boot = g.boot_id()
    off = g.event("SHUTDOWN", g.deadline + SLACK + 30, g.since)
    if not within(off, g.deadline):
        raise Failure(f"powered off {at(off, g.deadline)}, status {g.status()}")
    g.qemu.wait(30)
    g.boot()
    journal = g.journal(boot)
    if "acting now: poweroff" not in journal:
        raise Failure(f"powered off {at(off, g.deadline)} but the journal of that boot:\n{journal}")
    return f"powered off {at(off, g.deadline)}; journal of that boot holds the helper's lines"


def restart(g):
    deadline, since = g.next_minute(20), time.time()
    g.schedule("-r", deadline)
    reset = g.event("RESET", deadline + SLACK + 30, since)
    if not within(reset, deadline):
        raise Failure(f"reset {at(reset, deadline)}, status {g.status()}, journal:\n{g.journal()}")
    g.wait_for_agent(240)
    return f"reset {at(reset, deadline)}, booted again"


def wake_alarm(g):
    """Suspended before the 1-minute warning, it wakes for it, warns, and powers off at T."""
    listen(g)
    deadline, since = g.next_minute(100), time.time()
    g.schedule("-h", deadline)
    g.run("(sleep 1; systemctl suspend) >/dev/null 2>&1 </dev/null &")
    suspended = g.event("SUSPEND", g.now() + 30, since)
    woke = g.event("WAKEUP", deadline + SLACK, since)
    warning = None
    if within(woke, deadline - 60, 15, 15):
        g.wait_for_agent(30)
        while warning is None and g.now() < deadline - 5:
            warning = next((c for c in notify_calls(g) if c.keys and c.time > woke - 2), None)
            time.sleep(1)
    off = g.event("SHUTDOWN", deadline + SLACK + 30, since)
    if suspended is None or suspended > deadline - 75 or not within(woke, deadline - 60, 15, 15) \
            or warning is None or not within(off, deadline):
        raise Failure(f"suspended {at(suspended, deadline)}, woke {at(woke, deadline)}, warned "
                      f"{at(warning and warning.time, deadline)}, powered off {at(off, deadline)}")
    return f"suspended {at(suspended, deadline)}, woke {at(woke, deadline)}, " \
           f"warned {at(warning.time, deadline)}, off {at(off, deadline)}"


def server_started_on_demand(g):
    """dunst installed and not running: the 1-minute warning starts it through alice's bus, and
    it shows the warning."""
    listen_dunst(g)
    deadline = g.next_minute(70)
    before = g.run("pgrep -u alice -x dunst", check=False)[1].strip()
    g.schedule("-h", deadline)
    warning = first_warning(g, deadline)
    dunst = g.run("pgrep -u alice -x dunst", check=False)[1].strip()
    showing = g.run("zarn-alice env DISPLAY=:1 dunstctl count displayed", check=False)[1].strip()
    if before or not dunst or showing != "1":
        raise Failure(f"dunst before: {before or 'none'}, after: {dunst or 'none'}, showing "
                      f"{showing!r}; Notify calls: {shown(notify_calls(g), deadline)}; "
                      f"journal:\n{g.journal()}")
    cancel_task(g, g.task_pid())
    unlisten(g)
    return f"not running before; warned {at(warning.time, deadline)}: dunst started on " \
           f"demand (pid {dunst}) and showed it"


def user_way(g):
    """The installed Zarn, as a screen reader user drives it through the accessibility bus, in
    English and in German: a restart scheduled and read back, End Task refused with a wrong
    password and done with the right one; nothing happens at T."""
    since, rows, deadlines = time.time(), [], []
    for language, lang in (("en", "C.UTF-8"), ("de", "de_DE.UTF-8")):
        command = f"DISPLAY=:1 LANG={lang} timeout 240 zarn-user-way {language} " + \
            shlex.quote(PASSWORD)
        status, out = g.run(f"su - alice -c {shlex.quote(command)}", timeout=300, check=False)
        found = re.search(r"^deadline (\d+)$", out, re.M)
        if status != 0 or not found:
            raise Failure(f"{language}: exit {status}:\n{out}\njournal:\n{g.journal()}")
        deadlines.append(int(found[1]))
        rows += [f"{language} {line}" for line in out.splitlines() if not line.startswith("dead")]
    g.sleep_until(max(deadlines) + SLACK)
    if g.status() != "running" or g.event("RESET", 0, since) or g.event("SHUTDOWN", 0, since):
        raise Failure(f"the guest at T+{SLACK} s: {g.status()}")
    return f"nothing at T+{SLACK} s\n    " + "\n    ".join(rows)


def cancel_from_notification(g):
    """Cancel, pressed in dunst's menu on the 1-minute warning, ends the task without the
    password: nothing happens at T."""
    listen_dunst(g)
    deadline, since = g.next_minute(75), time.time()
    g.schedule("-h", deadline)
    warning = first_warning(g, deadline)
    offered = press(g, "Cancel")
    poll(lambda: not g.task_pid(), 10)
    calls = notify_calls(g)
    probe = g.run(f"runuser -u alice -- {HELPER} --show", check=False)[1]
    journal = g.journal()
    if probe or g.task_pid() or "cancelled from the notification" not in journal:
        raise Failure(f"Notify calls: {shown(calls, deadline)}; --show: {probe!r}; "
                      f"task {g.task_pid() or 'gone'}; journal:\n{journal}")
    told = notice(g, f"at {g.clock(deadline)} is cancelled", deadline)
    g.sleep_until(deadline + SLACK)
    if g.status() != "running" or g.event("SHUTDOWN", 0, since) is not None:
        raise Failure(f"the guest at T+{SLACK} s: {g.status()}")
    unlisten(g)
    return f"warned {at(warning.time, deadline)}, dunst offered {' / '.join(offered)}; " \
           f"Cancel: task and record gone; {told}; running at T+{SLACK} s"


def postpone(g):
    """Postpone, pressed in dunst's menu on the 1-minute warning: nothing at T, warnings again
    before T+10 min, off then."""
    listen_dunst(g)
    deadline, since = g.next_minute(75), time.time()
    later = deadline + 600
    g.schedule("-h", deadline)
    warning = first_warning(g, deadline)
    offered = press(g, "Postpone")
    g.sleep_until(max(g.now() + 5, deadline - 50))
    probe = g.run(f"runuser -u alice -- {HELPER} --show", check=False)[1].split()
    wanted = [f"stamp={g.clock(later, '%y%m%d%H%M')}",
              "deadline=" + time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(later))]
    if not all(field in probe for field in wanted):
        raise Failure(f"--show: {' '.join(probe)!r}, not {' '.join(wanted)}; Notify calls: "
                      f"{shown(notify_calls(g), deadline)}; journal:\n{g.journal()}")
    told = notice(g, f"postponed to {g.clock(later)}", deadline)
    g.sleep_until(deadline + SLACK)
    if g.status() != "running" or g.event("SHUTDOWN", 0, since) is not None or not g.task_pid():
        raise Failure(f"the guest at T+{SLACK} s: {g.status()}, task {g.task_pid() or 'gone'}")
    g.sleep_until(later - 45)
    calls = [c for c in notify_calls(g) if c.time > deadline - 50]
    if not warned(calls, later):
        raise Failure(f"Notify calls after the postpone: {shown(calls, deadline)}")
    off = g.event("SHUTDOWN", later + SLACK + 30, since)
    if not within(off, later):
        raise Failure(f"powered off {at(off, deadline)}, status {g.status()}")
    return f"warned {at(warning.time, deadline)}, dunst offered {' / '.join(offered)}; " \
           f"Postpone: {told}; at T: running; warned " + \
        ", ".join(at(c.time, deadline) for c in calls if c.keys) + f"; off {at(off, deadline)}"


def missed_deadline(g):
    listen(g)
    deadline, since = g.next_minute(75), time.time()
    g.schedule("-h", deadline)
    # After the 1-minute warning: the kernel refuses to suspend within 2 s of an alarm timer,
    # and the task's wake alarm is due then. With the RTC's wake-up off, no alarm wakes it.
    g.sleep_until(deadline - 50)
    g.run("echo disabled >/sys/class/rtc/rtc0/device/power/wakeup; "
          "(sleep 1; systemctl suspend) >/dev/null 2>&1 </dev/null &")
    suspended = g.event("SUSPEND", g.now() + 30, since)
    g.sleep_until(deadline + 420)
    early_wake = g.event("WAKEUP", 0, since)
    g.qmp_command("system_wakeup")
    woke = g.now()
    g.wait_for_agent(60)
    g.run("echo enabled >/sys/class/rtc/rtc0/device/power/wakeup")
    off = g.event("SHUTDOWN", woke + 60, since)
    journal = g.journal()
    if suspended is None or suspended >= deadline or early_wake is not None or off is not None \
            or "missed" not in journal:
        raise Failure(f"suspended {at(suspended, deadline)}, woke early {at(early_wake, deadline)}, "
                      f"powered off {at(off, deadline)}, journal:\n{journal}")
    told = notice(g, f"Did not shut down at {g.clock(deadline)}", deadline, "asleep or off")
    unlisten(g)
    return f"woke {at(woke, deadline)}: no power off in 60 s, logged as missed; {told}"


def logout(g):
    """A task scheduled inside alice's login session outlives the end of that session."""
    results = []
    for how in ("terminate-session", "terminate-user", "logout"):
        deadline, since = g.next_minute(40), time.time()
        g.run("loginctl terminate-user alice 2>/dev/null; sleep 1")
        schedule = f"printf '%s\\n' {shlex.quote(PASSWORD)} | {SUDO} {HELPER} -h " \
                   f"$(date -d @{deadline} +%y%m%d%H%M)"
        if how == "logout":  # the session ends when the command does
            g.run(f"su - alice -c {shlex.quote(schedule)}")
        else:
            # Until the task record is written: the waiting process is in its scope by then.
            g.run(f"setsid -f su - alice -c {shlex.quote(schedule + '; exec sleep 900')} "
                  f">/dev/null 2>&1 </dev/null; zarn-poll 30 '{HELPER} --show >/dev/null'")
            session = g.run("loginctl list-sessions --no-legend | awk '$3 == \"alice\" {print $1}'")[1]
            g.run(f"loginctl {how} {'alice' if how == 'terminate-user' else session.split()[0]}")
        time.sleep(3)
        pid = g.task_pid()
        if not pid:
            raise Failure(f"killed by {how}; journal:\n{g.journal()}")
        cgroup = g.run(f"cat /proc/{pid}/cgroup")[1].strip()
        if not cgroup.endswith(f"/zarn-shutdown-{pid}.scope"):
            raise Failure(f"after {how} the waiting process lives in {cgroup}")
        results.append(how)
        if how != "logout":
            g.run(f"kill {pid}")
    off = g.event("SHUTDOWN", deadline + SLACK + 30, since)
    if not within(off, deadline):
        raise Failure(f"survived {', '.join(results)} but powered off {at(off, deadline)}")
    return f"survived {', '.join(results)}; powered off {at(off, deadline)}"


def scope_after_cancel(g):
    """A task scheduled in alice's login session as soon as End Task returns, while the cancelled
    task still sends its notice to a server that never answers, gets a scope of its own named
    with its pid, outlives `loginctl terminate-user` and powers off at T."""
    listen(g, "--silent")
    deadline, since = g.next_minute(40), time.time()
    g.schedule("-h", deadline)
    first = g.task_pid()
    password = f"printf '%s\\n' {shlex.quote(PASSWORD)}"
    # End Task, then Schedule Task, in one login session: -c waits 2 s for the cancelled task,
    # whose notice waits 5 s for an answer, so the new task starts while the old one still runs.
    # Then how long the old one still lived, in ms.
    session = f"{password} | {SUDO} {HELPER} -c {first} && {password} | {SUDO} {HELPER} -h " \
              f"$(date -d @{deadline} +%y%m%d%H%M) && " \
              f"echo first: $(cat /proc/{first}/cgroup 2>/dev/null || echo ended)"
    out = g.run(f"su - alice -c {shlex.quote(session)} && t=$(date +%s%N) && "
                f"zarn-poll 15 '[ ! -e /proc/{first} ]'; "
                f"echo lived $(( ($(date +%s%N) - t) / 1000000 ))")[1]
    started = re.search(r"\[pid (\d+)\]", out)
    before = re.search(r"^first: (.*)$", out, re.M)
    lived = int(out.split()[-1]) / 1000
    if not started or not before or before[1] == "ended" or lived > 14:
        raise Failure(f"not a task started while the cancelled one, {first}, still sent its "
                      f"notice and then ended: {out.strip()!r}; journal:\n{g.journal()}")
    pid = started[1]
    cgroup = g.run(f"cat /proc/{pid}/cgroup 2>/dev/null || echo gone")[1].strip()
    status = g.run("systemctl status --no-pager --full 'zarn-shutdown-*.scope'", check=False)[1]
    if not cgroup.endswith(f"/zarn-shutdown-{pid}.scope") or \
            f"zarn-shutdown-{pid}.scope" not in status or \
            not re.search(rf"^\s*\S*[─-]{pid} ", status, re.M):
        raise Failure(f"the new task {pid}: cgroup {cgroup} (the cancelled one's: {before[1]}); "
                      f"systemctl status:\n{status}\njournal:\n{g.journal()}")
    g.run("loginctl terminate-user alice; sleep 2")
    if g.task_pid() != pid:
        raise Failure(f"after terminate-user: task {g.task_pid() or 'gone'}, not {pid}; "
                      f"journal:\n{g.journal()}")
    unlisten(g)
    off = g.event("SHUTDOWN", deadline + SLACK + 30, since)
    if not within(off, deadline):
        raise Failure(f"survived terminate-user but powered off {at(off, deadline)}")
    return f"scheduled while the cancelled task sent its notice (it ended {lived:.1f} s " \
           f"later): own scope, in systemctl status, survived terminate-user; powered off " \
           f"{at(off, deadline)}"


# Each guest runs its scenarios in order, in one boot until one powers it off; the next then
# boots it again. The two take about as long: the postpone and the missed deadline, the longest
# waits, are in different guests.
GUESTS = {
    "a": [install, one_task, cancel, clock_jump, user_way, server_started_on_demand, warnings,
          power_off, postpone],
    "b": [install, missed_deadline, sleep, upgrade, cancel_from_notification, restart, logout,
          scope_after_cancel, wake_alarm],
}


