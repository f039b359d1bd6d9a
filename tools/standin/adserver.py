#!/usr/bin/python3
"""The stand-in ad server: everything the program talks to, on 127.0.0.1, in one process.

FTP (pyftpdlib): the accounts of ROOT/accounts.txt, one per line, "user<TAB>password<TAB>home",
home relative to ROOT/ftp, optionally followed by "<TAB>permissions" in pyftpdlib's letters
(default: every right). The dealer's account stores the archive of a send in its home;
the photo host's account lists the dealer's photos under WWW\\<client>\\Obr.

Names are bytes, as on the dealer's Windows server: FTP stores a name byte for byte (a
windows-1250 "č" stays the byte 0xE8 on disk), and the import's file=NAME, percent-decoded,
names the archive by the same bytes.

HTTP: /import/melvaron.php?file=NAME opens the archive NAME that the dealer's account stored,
reads the feed in it (windows-1250) and answers a small Czech page that lists the vehicles it
found, or an error status when the archive or the feed is broken. Every other path is served
from ROOT/http (the photo host's credentials file, the photos). Each import request is
appended to ROOT/import.log as its request line, so tests can see what arrived.

Prints "ftp <port> http <port>" when both listen (port 0 on the command line: the system
chooses), then serves until killed.
"""

import argparse
import html
import http.server
import io
import logging
import os
import signal
import socket
import sys
import threading
import urllib.parse
import xml.etree.ElementTree as ElementTree
import zipfile

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import PassiveDTP, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowsftp import WindowsFTPHandler  # noqa: E402  (the photo host's "\" paths)

IMPORT_PATH = "/import/melvaron.php"


class Accounts(DummyAuthorizer):
    """Users of accounts.txt; one user may have several passwords (the dealer's program knows
    one before its settings are first saved and another after)."""

    def __init__(self, root):
        super().__init__()
        self.passwords = {}
        with open(os.path.join(root, "accounts.txt"), encoding="utf-8") as lines:
            for line in lines:
                fields = line.rstrip("\r\n").split("\t")
                if len(fields) not in (3, 4):
                    continue
                user, password, home = fields[:3]
                perm = fields[3] if len(fields) == 4 else "elradfmwMT"
                self.passwords.setdefault(user, set()).add(password)
                if not self.has_user(user):
                    folder = os.path.join(root, "ftp", home)
                    os.makedirs(folder, exist_ok=True)
                    self.add_user(user, "", folder, perm=perm)

    def validate_authentication(self, username, password, handler):
        if password not in self.passwords.get(username, ()):
            raise AuthenticationFailed("Authentication failed.")


def vehicles_of(feed_bytes):
    """(key, make, model, price, photo count) of every car of a feed."""
    document = ElementTree.parse(io.BytesIO(feed_bytes)).getroot()
    inner = document.find("cars")
    if document.tag != "cars" or inner is None:
        raise ValueError("the feed has no cars element inside cars")
    return [(car.findtext("id", ""), car.findtext("manufacturer", ""), car.findtext("model", ""),
             car.findtext("price_base", ""), len(car.findall("photos/photo")))
            for car in inner.findall("car")]


def read_feed(archive_path):
    with zipfile.ZipFile(archive_path) as archive:
        names = [n for n in archive.namelist() if n.lower().endswith(".xml")]
        if len(names) != 1:
            raise ValueError("the archive holds %d feeds, not one" % len(names))
        return entry_name(archive.getinfo(names[0])), archive.read(names[0])


def entry_name(info):
    """An entry's name as the dealer wrote it: without the UTF-8 flag the bytes are
    windows-1250, which zipfile has read as code page 437."""
    if info.flag_bits & 0x800:
        return info.filename
    return info.filename.encode("cp437").decode("cp1250", "replace")


def shown(name):
    """A name held as bytes (surrogate-escaped), as the dealer reads it: windows-1250."""
    return name.encode("utf-8", "surrogateescape").decode("cp1250", "replace")


def answer_page(feed_name, vehicles):
    rows = "".join("<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%d</td></tr>\n" % (
        tuple(html.escape(value) for value in vehicle[:4]) + (vehicle[4],)) for vehicle in vehicles)
    return ("<!DOCTYPE html>\n<html lang=\"cs\"><head><meta charset=\"utf-8\">"
            "<title>Import inzerce</title></head><body>\n"
            "<h1>Import inzerce: %s</h1>\n<p>Zařazeno vozidel: %d</p>\n"
            "<table border=\"1\"><tr><th>Číslo</th><th>Značka</th><th>Model</th><th>Cena</th>"
            "<th>Fotografií</th></tr>\n%s</table></body></html>\n"
            % (html.escape(feed_name), len(vehicles), rows))


def make_http_handler(root, dealer_home, forced_status):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=os.path.join(root, "http"), **kwargs)

        def log_message(self, *args):
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path != IMPORT_PATH:
                return super().do_GET()
            with open(os.path.join(root, "import.log"), "a", encoding="utf-8") as log:
                log.write(self.requestline + "\n")
            if forced_status:
                return self.answer(forced_status, "<p>Server je mimo provoz.</p>")
            query = urllib.parse.parse_qs(url.query, encoding="utf-8", errors="surrogateescape")
            self.import_archive(query.get("file", [""])[0])

        def import_archive(self, name):
            path = os.path.join(dealer_home(), os.path.basename(name))
            if not name or not os.path.isfile(path):
                return self.answer(404, "<p>Archiv %s na serveru není.</p>"
                                   % html.escape(shown(name)))
            try:
                feed_name, feed = read_feed(path)
                vehicles = vehicles_of(feed)
            except (zipfile.BadZipFile, ValueError, ElementTree.ParseError) as error:
                return self.answer(422, "<p>Archiv %s nelze zpracovat: %s</p>"
                                   % (html.escape(shown(name)), html.escape(str(error))))
            self.answer(200, answer_page(feed_name, vehicles))

        def answer(self, status, page):
            body = page.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", help="the server's folder (accounts.txt, ftp/, http/)")
    parser.add_argument("--ftp-port", type=int, default=2121)
    parser.add_argument("--http-port", type=int, default=8080)
    parser.add_argument("--dealer", default="", help="the account whose archives are imported "
                        "(default: the first of accounts.txt)")
    parser.add_argument("--throttle", type=int, default=0,
                        help="upload speed limit in bytes per second (0: none)")
    parser.add_argument("--small-window", action="store_true",
                        help="keep little of an upload in flight, as a slow line does")
    parser.add_argument("--wrong-size", action="store_true",
                        help="answer SIZE with a size one byte short (a store that lost data)")
    parser.add_argument("--import-status", type=int, default=0,
                        help="answer every import with this HTTP status")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    root = os.path.abspath(args.root)
    for folder in ("ftp", "http"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    accounts = Accounts(root)
    dealer = args.dealer or next(iter(accounts.passwords), "")

    class Handler(WindowsFTPHandler):
        authorizer = accounts
        auth_failed_timeout = 0
        unicode_errors = "surrogateescape"
        permit_foreign_addresses = False
    if args.wrong_size:
        def short_size(self, path):
            size = os.path.getsize(self.fs.ftp2fs(path))
            self.respond("213 %d" % max(size - 1, 0))
        Handler.ftp_SIZE = short_size
    if args.throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        Handler.dtp_handler = Throttled
    if args.small_window:
        # A slow line holds little in flight: with the loopback's large receive buffer the
        # sender's kernel would take a small archive whole at once and show it delivered. The
        # window a connection starts with comes from its listening socket, set before it
        # listens: the 227 reply goes out before PassiveDTP's constructor returns, and a quick
        # client connects at once.
        class SmallWindow(PassiveDTP):
            def listen(self, backlog):
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                super().listen(backlog)
        Handler.passive_dtp = SmallWindow

    ftp = FTPServer(("127.0.0.1", args.ftp_port), Handler)
    dealer_home = lambda: accounts.get_home_dir(dealer) if accounts.has_user(dealer) else root
    web = http.server.ThreadingHTTPServer(
        ("127.0.0.1", args.http_port), make_http_handler(root, dealer_home, args.import_status))
    threading.Thread(target=web.serve_forever, daemon=True).start()
    print("ftp %d http %d" % (ftp.socket.getsockname()[1], web.server_address[1]), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    ftp.serve_forever()


if __name__ == "__main__":
    main()
