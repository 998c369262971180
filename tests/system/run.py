#!/usr/bin/env python3
"""make test-system: Zarn's package carrying out real tasks in Debian 12 guests under qemu.

Usage: run.py <zarn .deb> [scenario ...]   (no scenario names: all but those in $ZARN_SYSTEM_SKIP)
$ZARN_SYSTEM_REPEAT=N runs each chosen scenario N times in a row.
$ZARN_SYSTEM_ACCEL=kvm|tcg forces qemu's accelerator; else KVM when a probe boot shows that it runs
a guest here, and TCG when it does not.
The guests also get the stand-in notification server, $ZARN_FAKE_NOTIFIER (else
build/bin/fake-notifier), as alice's.

Builds (or takes from the cache) a guest image (image.py), boots two guests from copy-on-write
overlays, installs the package in each with apt as a user would, and drives them from outside
(guest.py): commands through qemu-guest-agent, power state over QMP. The scenarios
(scenarios.py) run in order in each guest; one that fails is followed by a boot of its guest's
installed image, so the next starts clean. Nothing here acts on the host: the host only starts,
watches and ends qemu.
"""
import os, shutil, sys, tempfile, threading, time
from pathlib import Path

from guest import Guest, choose_accel, forced_accel
from image import HERE, base_image, package_disk
from scenarios import GUESTS, install, user_way

# The stand-in notification server (tests/helper/FakeNotifier.cpp), run in the guest as alice.
FAKE_NOTIFIER = Path(os.environ.get("ZARN_FAKE_NOTIFIER") or
                     HERE.parents[1] / "build" / "bin" / "fake-notifier")


def run_guest(name, scenarios, image, workdir, disk, accel, results):
    g = Guest(name, image, workdir, disk, accel)
    try:
        run_scenarios(g, scenarios, results)
    finally:
        g.stop()


def title_of(scenario):
    return "the user's way" if scenario is user_way else scenario.__name__.replace("_", " ")


def run_scenarios(g, scenarios, results):
    """Each scenario in order, with its own result. The install is saved as the guest's installed
    image; after a failure the guest boots that image again, so that no failure's leftovers (a
    task, a server, a guest asleep or without its agent) reach the next scenario."""
    def record(title, ok, text):
        results.append((title, ok, text))
        print(f"test-system: guest {g.name}: {title}: " +
              ("PASS" if ok else "FAIL: " + (text.splitlines() or [""])[0][:200]), flush=True)

    broken = None
    try:
        g.boot()
    except Exception as error:  # noqa: BLE001 - one row for the guest, none for its scenarios
        record(f"guest {g.name} start", False, f"{error}\n  not run: " +
               ", ".join(map(title_of, scenarios)))
        return
    for scenario in scenarios:
        title = title_of(scenario)
        if broken:
            record(title, False, "not run: " + broken)
            continue
        try:
            if g.powered_off():  # the last scenario powered it off
                g.qemu.wait(30)
                g.boot()
            text = scenario(g)
            if scenario is install:
                g.save_installed()
            record(title, True, text)
        except Exception as error:  # noqa: BLE001
            record(title, False, f"{error}\n  QMP status: {g.status()}\n  the end of the "
                   f"console of that boot:\n{g.console_tail()}")
            if g.installed is None:
                broken = "the package was not installed"
                continue
            try:
                g.reinstall()
            except Exception as again:  # noqa: BLE001
                broken = f"after {title} the guest did not boot its installed image: {again}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    deb = Path(sys.argv[1]).resolve()
    if not FAKE_NOTIFIER.is_file():
        sys.exit(f"test-system: no {FAKE_NOTIFIER}: cmake --build build --target fake-notifier")
    wanted = {name.replace("-", "_") for name in sys.argv[2:]}
    skipped = {name.replace("-", "_") for name in
               os.environ.get("ZARN_SYSTEM_SKIP", "").replace(",", " ").split()}
    repeat = int(os.environ.get("ZARN_SYSTEM_REPEAT") or 1)
    started = time.time()
    forced_accel()
    image = base_image(deb)
    accel, why = choose_accel(image / "vmlinuz")
    print(f"test-system: accelerator {accel}: {why}", flush=True)
    workdir = Path(tempfile.mkdtemp(prefix="zarn-test-system-"))
    try:
        disk = package_disk(deb, FAKE_NOTIFIER, workdir)
        results, threads = {}, []
        for name, scenarios in GUESTS.items():
            chosen = [s for s in scenarios if s is install or (
                s.__name__ in wanted if wanted else s.__name__ not in skipped)]
            chosen = chosen[:1] + [s for s in chosen[1:] for _ in range(repeat)]
            if len(chosen) > 1:
                results[name] = []
                threads.append(threading.Thread(target=run_guest, args=(
                    name, chosen, image, workdir, disk, accel, results[name])))
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        rows = [r for name in results for r in results[name]]
        failed = [(title, text) for title, ok, text in rows if not ok]
        # What a failure saw (journals, the console) comes first and the table last, so that the
        # end of the log, which is often all that is kept, names every scenario's result.
        for title, text in failed:
            print(f"\n--- {title}: what it saw\n{text}")
        print(f"\naccelerator: {accel} ({why})")
        print(f"{'scenario':24} {'result':6} measured against the deadline T")
        for title, ok, text in rows:
            first = (text.splitlines() or [""])[0][:200]
            print(f"{title:24} {'PASS' if ok else 'FAIL':6} {text if ok else first + ' (more above)'}")
        print(f"test-system: {len(rows) - len(failed)}/{len(rows)} passed in "
              f"{time.time() - started:.0f} s" + (f"; skipped: {' '.join(sorted(skipped))}"
                                                   if skipped and not wanted else ""))
        return 1 if failed else 0
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
