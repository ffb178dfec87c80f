#!/usr/bin/env bash
# Follows the README as a new user would, on a fresh minimal Debian 12 made with debootstrap: a clean clone of
# this checkout's HEAD, the set-up and test commands, the release build, its Debian package installed, then a
# mirror profile pasted from the README and a dry run of it.
#   tools/fresh-debian.sh [DIR]      the root is made in DIR (default: a new directory under /var/tmp)
# Needs root (debootstrap, chroot, mounts) and a Debian mirror. Where it cannot run (not root, no chroot
# allowed), it says so and ends 0 when FOPA_FRESH_OPTIONAL=1, 1 otherwise.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
mirror=${FOPA_DEBIAN_MIRROR:-http://deb.debian.org/debian}

cannot() {
    echo "fresh-debian: $1" >&2
    [ "${FOPA_FRESH_OPTIONAL:-0}" = 1 ] && exit 0
    exit 1
}

[ "$(id -u)" -eq 0 ] || cannot "needs root for debootstrap and chroot: skipped"
if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
        cannot "debootstrap cannot be installed: skipped"
fi
given=${1:-}
root=${given:-$(mktemp -d /var/tmp/fopa-fresh.XXXXXX)}
chmod 0755 "$root"   # the root of a system: every user goes through it
mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    [ -n "$given" ] || [ "${FOPA_FRESH_KEEP:-0}" = 1 ] || rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "fresh-debian: debootstrap $suite into $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log" >&2; cannot "debootstrap failed (no mirror reachable?)"; }
rm -f "$root.debootstrap.log"
# The root is a mount point of its own, as a real system's is: the tests that make private mounts need it.
mount --bind "$root" "$root" || cannot "cannot bind the root onto itself: skipped"
mounted+=("$root")
for fs in proc sys dev dev/pts; do
    mount --bind "/$fs" "$root/$fs" || cannot "cannot bind /$fs into the root: skipped"
    mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The clone is made from outside: the fresh system has no git until the set-up installs it.
git clone -q "$repo" "$root/root/folderpact"

cat >"$root/root/readme-steps.sh" <<'STEPS'
#!/usr/bin/env bash
# The README's commands, in its order, run by a new user in the fresh root.
set -euo pipefail
export HOME=/root LANG=C.UTF-8
cd /root/folderpact
tools/setup.sh >/tmp/setup.log 2>&1 || { tail -40 /tmp/setup.log; exit 1; }
tools/test.sh 2>&1 | tee /tmp/test.log | grep -E '^[0-9]+% tests|\*\*\*(Failed|Skipped)' || true
grep -q '^100% tests passed' /tmp/test.log || { tail -60 /tmp/test.log; exit 1; }
# Nothing is skipped here: a fresh system with the set-up's packages can run every test.
if grep -q '\*\*\*Skipped' /tmp/test.log; then
    echo "fresh-debian: tests were skipped" >&2
    exit 1
fi
cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
(cd build-release && cpack -G DEB >/dev/null)
apt-get install -y -qq ./build-release/folderpact_*.deb >/dev/null
ls /usr/share/man/man1/folderpact.1* /usr/share/man/man5/fopa.ini.5* >/dev/null

# A mirror profile pasted from the README's "Profils" section, then a dry run that must show the plan.
mkdir -p ~/.config/folderpact
sed -n '/^\[miroir\]$/,/^```$/p' README.md | sed '$d' >~/.config/folderpact/fopa.ini
grep -q '^BA=2' ~/.config/folderpact/fopa.ini
mkdir -p /tmp/demo/photos/2026 /tmp/demo/backup
echo photo >/tmp/demo/photos/2026/a.jpg
plan=$(env -u DISPLAY -u WAYLAND_DISPLAY folderpact -r1 /tmp/demo/photos -r2 /tmp/demo/backup -p miroir -c -q)
echo "$plan"
grep -q '^création : ' <<<"$plan"
grep -q '^copie : ' <<<"$plan"
grep -q '^Profil : miroir$' <<<"$plan"
test ! -e /tmp/demo/backup/2026   # a dry run changes nothing
echo "fresh-debian: every README step passed"
STEPS
chmod +x "$root/root/readme-steps.sh"

echo "fresh-debian: running the README's steps in the root"
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb /root/readme-steps.sh
