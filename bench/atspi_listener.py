#!/usr/bin/python3
# Listens on the accessibility bus for inserted text, as a screen reader does, until SIGTERM; then
# prints how many events and characters it heard.
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

heard = {"events": 0, "characters": 0}


def on_insert(event):
    heard["events"] += 1
    heard["characters"] += len(event.any_data or "")


def stop():
    Atspi.event_quit()
    return GLib.SOURCE_REMOVE


listener = Atspi.EventListener.new(on_insert)
listener.register("object:text-changed:insert")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
print("listening", flush=True)
Atspi.event_main()
print("heard %d events, %d characters" % (heard["events"], heard["characters"]), flush=True)
sys.exit(0)
