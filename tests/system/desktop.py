"""alice's notification servers, as the scenarios see them: the stand-in fake-notifier, which
records every Notify call with the guest's time, or dunst, whose Notify calls busctl monitor
records. The guest's side is in guest-tools (zarn-listen, zarn-listen-dunst, zarn-unlisten,
zarn-press)."""
import collections, json, re, shlex, time

from guest import Failure

CALLS = "/tmp/notify-calls"  # the stand-in's record of the Notify calls
MONITOR = "/tmp/notify-monitor"  # the Notify calls to dunst, as busctl monitor saw them
SLACK = 10  # seconds the guest may take after T

Call = collections.namedtuple("Call", "time summary body keys")


def at(t, deadline):
    return "never" if t is None else f"T{t - deadline:+.1f} s"


def within(t, deadline, early=0.0, late=SLACK):
    return t is not None and deadline - early <= t <= deadline + late


def listen(g, *options):
    """The stand-in alone on alice's bus; --invoke KEY "clicks" that action once, --silent never
    answers."""
    g.run("zarn-listen " + " ".join(options))


def unlisten(g):
    g.run("zarn-unlisten")


def listen_dunst(g):
    """dunst, installed and not running: her bus starts it on the first notification."""
    g.run("zarn-listen-dunst")


def press(g, button):
    """Picks the button whose label holds `button` in dunst's menu: the buttons it offered."""
    return re.findall(r"^#(.*) \(", g.run(f"zarn-press {shlex.quote(button)}", check=False)[1],
                      re.M)


def notify_calls(g):
    calls = []
    for line in g.run(f"cat {CALLS} {MONITOR} 2>/dev/null; true")[1].splitlines():
        fields = line.split("\t")
        if len(fields) == 10:
            calls.append(Call(int(fields[9]) / 1000, fields[3], fields[4], fields[5]))
        elif line.startswith("{"):
            message = json.loads(line)
            _, _, _, summary, body, actions, *_ = message["payload"]["data"]
            calls.append(Call(message["timestamp-realtime"] / 1e6, summary, body,
                              ",".join(actions[0::2])))
    return calls


def shown(calls, deadline):
    return "; ".join(f"{at(c.time, deadline)} {c.summary!r} [{c.keys}]" for c in calls) or "none"


def warned(calls, deadline):
    """Whether the warnings (the calls offering actions) came 5 min and 1 min before `deadline`,
    both with the buttons Cancel and Postpone."""
    seen = [c for c in calls if c.keys]
    return len(seen) == 2 and all(within(c.time, w, 0, 5) and c.keys == "cancel,postpone"
                                  for c, w in zip(seen, (deadline - 300, deadline - 60)))


def notice(g, text, deadline, body=""):
    """The one notice without buttons whose summary holds `text`, as a result's words."""
    calls = notify_calls(g)
    found = [c for c in calls if text in c.summary and body in c.body and not c.keys]
    if len(found) != 1:
        raise Failure(f"not one notice {text!r} {body!r}; the Notify calls: "
                      f"{shown(calls, deadline)}")
    return f"notice {found[0].summary!r} {at(found[0].time, deadline)}"


def first_warning(g, deadline):
    """The first Notify call with buttons, once it has come."""
    while g.now() < deadline - 30:
        warning = next((c for c in notify_calls(g) if c.keys), None)
        if warning:
            return warning
        time.sleep(0.5)
    raise Failure(f"no warning by T-30 s; Notify calls: {shown(notify_calls(g), deadline)}; "
                  f"journal:\n{g.journal()}")
