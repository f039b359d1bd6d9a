#!/usr/bin/python3
"""A real HTTP server for the tests: Python's http.server on 127.0.0.1, on a port chosen by
the system, serving the files of ROOT. Prints the port as its first line. With --delay every
answer waits that many seconds first, for the time limit tests."""

import argparse
import functools
import http.server
import signal
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    delay = 0.0

    def do_GET(self):
        time.sleep(self.delay)
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--lifetime", type=int, default=120)
    args = parser.parse_args()

    Handler.delay = args.delay
    handler = functools.partial(Handler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    signal.alarm(args.lifetime)
    server.serve_forever()


if __name__ == "__main__":
    main()
