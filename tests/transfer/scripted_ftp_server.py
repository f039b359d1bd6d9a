#!/usr/bin/python3
"""A scripted FTP server for the replies a real server will not give. It listens on
127.0.0.1 on a port chosen by the system and prints the port as its first line. Then it
serves control connections one after another, passive mode only, with the replies of the
scenario named on the command line; a reply of None is never sent. Every command it
receives is printed as "> COMMAND", every upload as "# received N bytes". It ends when it
is killed or after LIFETIME seconds."""

import argparse
import signal
import socket

DEFAULTS = {
    "greeting": "220 Scripted server ready.",
    "USER": "331 Password required.",
    "PASS": "230 Logged in.",
    "TYPE": "200 Type set to I.",
    "SYST": "215 UNIX Type: L8",
    "STOR": "150 Opening data connection.",
    "NLST": "150 Here comes the listing.",
    "completion": "226 Transfer complete.",
    "pasv_address": "127,0,0,1",
    "listing": b"IMG_01.JPG\r\nimg_02.jpg\r\n",
}

SCENARIOS = {
    "plain": {},
    "login230": {"USER": "230 Logged in, no password needed."},
    "multiline": {
        "greeting": "220-Welcome to the scripted server.\r\n"
                    "220-Second line of the greeting.\r\n"
                    "230 a line that only looks like a reply\r\n"
                    " 220 indented, still inside\r\n"
                    "220 Ready.",
        "USER": "331-Password required\r\n331 for dealer.",
        "SYST": "215-UNIX\r\n215 Type: L8",
    },
    "longline": {"greeting": "220-" + "x" * 20000 + "\r\n220 Ready."},
    "abort426": {"completion": "426 Connection closed; transfer aborted.\r\n"
                               "226 Abort successful."},
    "abort450": {"completion": "450 Transfer aborted.\r\n225 Data connection open."},
    "foreign227": {"pasv_address": "127,0,0,2"},
    "silent": {"greeting": None},
    "no_completion": {"completion": None},
}


def say(text):
    print(text, flush=True)


class Session:
    def __init__(self, control, scenario):
        self.control = control
        self.scenario = scenario
        self.passive = None
        self.reader = control.makefile("rb")

    def reply(self, key):
        text = self.scenario.get(key, DEFAULTS.get(key))
        if text is not None:
            self.control.sendall(text.encode("latin-1") + b"\r\n")

    def run(self):
        self.reply("greeting")
        for raw in self.reader:
            line = raw.decode("latin-1").rstrip("\r\n")
            say("> " + line)
            verb = line.split(" ", 1)[0].upper()
            handler = getattr(self, "do_" + verb, None)
            if handler:
                handler()
            elif verb in ("USER", "PASS", "TYPE", "SYST"):
                self.reply(verb)
            elif verb != "ABOR":
                self.control.sendall(b"500 Unknown command.\r\n")

    def do_PASV(self):
        self.passive = socket.create_server(("127.0.0.1", 0))
        self.passive.settimeout(10)
        port = self.passive.getsockname()[1]
        address = self.scenario.get("pasv_address", DEFAULTS["pasv_address"])
        self.control.sendall(("227 Entering Passive Mode (%s,%d,%d).\r\n"
                              % (address, port // 256, port % 256)).encode())

    def data_connection(self):
        data, _ = self.passive.accept()
        self.passive.close()
        data.settimeout(10)
        return data

    def do_STOR(self):
        self.reply("STOR")
        data = self.data_connection()
        received = 0
        while chunk := data.recv(65536):
            received += len(chunk)
        data.close()
        say("# received %d bytes" % received)
        self.reply("completion")

    def do_NLST(self):
        data = self.data_connection()
        self.reply("NLST")
        data.sendall(self.scenario.get("listing", DEFAULTS["listing"]))
        data.close()
        self.reply("completion")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--lifetime", type=int, default=60)
    args = parser.parse_args()

    server = socket.create_server(("127.0.0.1", 0))
    say(str(server.getsockname()[1]))
    signal.alarm(args.lifetime)
    while True:
        control, _ = server.accept()
        try:
            Session(control, SCENARIOS[args.scenario]).run()
        except OSError as error:
            say("# " + str(error))
        control.close()


if __name__ == "__main__":
    main()
