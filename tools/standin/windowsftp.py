"""The FTP side of a Windows server, for the stand-in servers and the tests: pyftpdlib with a
handler that reads "\\" as a path separator and takes a last part "*.*" as every file of the
folder, as the photo host's server does. Import WindowsFTPHandler and use it as a pyftpdlib
handler class."""

from pyftpdlib.handlers import FTPHandler

# Commands whose argument is a path.
PATH_COMMANDS = {
    "APPE", "CWD", "XCWD", "DELE", "LIST", "NLST", "MDTM", "MLSD", "MLST", "MKD", "XMKD",
    "RETR", "RMD", "XRMD", "RNFR", "RNTO", "SIZE", "STAT", "STOR", "STOU",
}


def windows_path(arg):
    """The path a Windows server would see in `arg`: backslashes become slashes and a last
    part "*.*" names the folder before it."""
    path = arg.replace("\\", "/")
    head, slash, last = path.rpartition("/")
    if last == "*.*":
        path = head if head or not slash else "/"
    return path


class WindowsFTPHandler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        if arg and cmd in PATH_COMMANDS:
            arg = windows_path(arg)
        return super().pre_process_command(line, cmd, arg)
