#!/usr/bin/env bash
# A CUPS server of the tests' own with one PDF printer, so that the viewer's printing is
# tested against a real print system without depending on the machine's.
#
#   print-server.sh start DIR    starts cupsd with its configuration, logs and socket under DIR
#                                (its spool under /tmp/folio-print-<name>), and adds the queue
#                                "FolioPDF" (printer-driver-cups-pdf)
#   print-server.sh stop DIR     stops that cupsd and removes the spool and the backend's
#                                configuration
#
# Clients reach it through CUPS_SERVER=DIR/cups.sock (Wine's winspool through libcups2:i386).
# The PDFs of printed jobs land in DIR/out. cups-pdf reads its configuration only from
# /etc/cups, one file per queue name: the server adds /etc/cups/cups-pdf-<name>.conf for its
# own queue name (made unique per DIR) and removes it at stop. Needs root: cups-pdf runs as
# root under cupsd. Without root or without the packages it says so and exits 77 (skipped).
set -euo pipefail

action=${1:?start or stop}
dir=${2:?folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
name=folio$(printf '%s' "$dir" | md5sum | cut -c1-8)
queue=FolioPDF
conf=/etc/cups/cups-pdf-$name.conf
# The spool and the cache: cupsd's filters run as lp and must reach them, which a DIR under
# a private folder (a checkout in a mode-700 temporary folder) would not let them.
reach=/tmp/folio-print-$name

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$dir/cupsd.pid"
  fi
  rm -f "$conf"
  rm -rf "$reach"
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "print-server: needs root (cups-pdf runs as root under cupsd)" >&2
  exit 77
fi
for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf; do
  if [ ! -x "$tool" ]; then
    echo "print-server: $tool is missing (scripts/install-deps.sh installs cups and printer-driver-cups-pdf)" >&2
    exit 77
  fi
done

stop
rm -rf "$dir/state" "$dir/log" "$dir/out" "$dir/ppd" "$dir/expect"
mkdir -p "$reach/spool/tmp" "$reach/cache" "$dir/state/certs" "$dir/log" "$dir/out" "$dir/ppd"
chmod 755 "$dir" "$reach"
chown root:lp "$reach/spool" "$reach/spool/tmp" "$reach/cache" 2>/dev/null || true
chmod 1770 "$reach/spool/tmp"
chmod 0710 "$reach/spool"
chmod 0770 "$reach/cache"

cat > "$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > "$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $reach/spool
TempDir $reach/spool/tmp
CacheDir $reach/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
EOF
cat > "$conf" <<EOF
Out $dir/out
AnonDirName $dir/out
Grp root
Log $dir/log
EOF

/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 100); do
  [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "print-server: cupsd did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  stop
  exit 1
fi
lpadmin -p "$queue" -E -v "cups-pdf:/$name" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
lpadmin -d "$queue"
echo "print-server: $queue on $CUPS_SERVER, PDFs into $dir/out"
