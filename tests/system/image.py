"""The guests' base image, built with mmdebstrap from the host's apt sources and cached outside
the work tree, keyed by everything that goes into it; and the package disk beside it."""
import hashlib, json, os, shutil, subprocess, sys, tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
PASSWORD = "Pa55 w0rd;$(id)"  # alice's, full of shell syntax
# The guest's own test programs, installed by zarn-guest-install from the package disk.
GUEST_TOOLS = HERE / "guest-tools"
GUEST_PACKAGES = ["linux-image-amd64", "systemd-sysv", "udev", "dbus", "dbus-user-session",
                  "dbus-bin", "libpam-systemd", "sudo", "tzdata", "procps", "kmod",
                  # the host's way in: commands and file system freezes over virtio-serial
                  "qemu-guest-agent",
                  # alice's desktop: a display, a real notification server that her bus starts on
                  # demand, and the accessibility bus with the library screen readers use
                  "xvfb", "fonts-dejavu-core", "dunst", "at-spi2-core", "python3-pyatspi"]
MMDEBSTRAP = ["--variant=apt", "--dpkgopt=path-exclude=/usr/share/doc/*",
              "--dpkgopt=path-exclude=/usr/share/man/*"]


def apt_sources():
    d = Path("/etc/apt/sources.list.d")
    files = [Path("/etc/apt/sources.list")] + sorted(d.glob("*.list")) + sorted(d.glob("*.sources"))
    found = [f for f in files if f.is_file() and
             any(l.strip() and not l.lstrip().startswith("#") for l in f.read_text().splitlines())]
    if not found:
        sys.exit("test-system: the host's apt configuration names no package mirror")
    return found


def package_depends(deb):
    """The first alternative of each of the package's dependencies, without versions."""
    field = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                           text=True).stdout
    return sorted({d.split("|")[0].split("(")[0].strip() for d in field.split(",") if d.strip()})


def base_image(deb):
    """The folder with base.img, vmlinuz and initrd.img, built first if the cache lacks it."""
    packages = GUEST_PACKAGES + package_depends(deb)
    sources = apt_sources()
    key = hashlib.sha256(json.dumps([packages, MMDEBSTRAP] + [f.read_text() for f in sources] + [
        (HERE / "guest-setup").read_text()]).encode()).hexdigest()[:16]
    cache = Path(os.environ.get("ZARN_SYSTEM_CACHE") or
                 Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "zarn-test-system")
    image = cache / key
    if (image / "base.img").exists():
        return image
    print(f"test-system: building the guest image {key} (a few minutes)", flush=True)
    if os.geteuid() != 0:
        sys.exit("test-system: building the guest image takes root (mmdebstrap, mkfs.ext4 -d)")
    cache.mkdir(parents=True, exist_ok=True)
    for old in cache.iterdir():
        shutil.rmtree(old, ignore_errors=True)
    work = Path(tempfile.mkdtemp(dir=cache, prefix="new-"))
    root = work / "root"
    env = dict(os.environ, ZARN_GUEST_PASSWORD=PASSWORD)
    subprocess.run(["mmdebstrap", "--quiet", *MMDEBSTRAP, "--include=" + ",".join(packages),
                    f"--customize-hook={HERE / 'guest-setup'}", "bookworm", str(root),
                    *map(str, sources)], check=True, env=env)
    for name in ("vmlinuz", "initrd.img"):
        shutil.copy(next(root.glob(f"boot/{name}-*")), work / name)
    subprocess.run(["mkfs.ext4", "-q", "-F", "-L", "zarn", "-d", str(root),
                    str(work / "base.img"), "3G"], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(root)
    work.rename(image)
    return image


def package_disk(deb, fake_notifier, workdir):
    """A small ext4 disk with the package, the stand-in notification server and the guest's test
    programs, which the guests mount read-only to install them."""
    folder = workdir / "package"
    folder.mkdir()
    shutil.copy(deb, folder)
    shutil.copy(fake_notifier, folder)
    for tool in GUEST_TOOLS.iterdir():
        shutil.copy(tool, folder)
    disk = workdir / "package.img"
    subprocess.run(["mkfs.ext4", "-q", "-d", str(folder), str(disk), "16M"], check=True,
                   stdout=subprocess.DEVNULL)
    return disk
