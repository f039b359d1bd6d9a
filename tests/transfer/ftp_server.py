#!/usr/bin/python3
"""A real FTP server for the tests and the benchmark: pyftpdlib on 127.0.0.1, on a port
chosen by the system. Prints the port as its first line, then serves one account with full
rights on ROOT until it is killed or LIFETIME seconds have passed."""

import argparse
import logging
import signal

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--user", default="dealer")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--lifetime", type=int, default=120)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # answer a wrong password at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    signal.alarm(args.lifetime)
    server.serve_forever()


if __name__ == "__main__":
    main()
